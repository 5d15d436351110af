#pragma once

#include <QByteArray>
#include <QString>

#include <QStringList>

#include <cstdint>
#include <vector>

class CJob;
class CTask;
struct StoredJob;
class Currency;

// A job's identity: a UUID that goes with the job wherever it is copied,
// exported or imported, so that a job database never stores one job twice
// (db copy and db import pass over a job whose identity the target holds
// already), and a save whose confirmation was lost is found again. A job
// database keeps them from JobIdentityLayout on (layout_steps.h).
//
// A job saved is given a new, random one. A job stored without one (in a
// job database of an earlier layout, or before it was upgraded) is known by
// one made from the job itself: its ID in its job database and everything
// stored of it, hashed (a name-based UUID, version 5). It is the same
// whenever the job is read, so a second copy of an older job database passes
// over what the first copied; two job databases that hold the same job under
// the same ID (a file copied as it is) give it the same identity too.

// A new identity, for a job being saved.
QString NewJobIdentity();

// The identity of a stored job: the one stored, else the one made from it.
QString JobIdentity(const StoredJob& job);

// The identity made from a stored job's ID and its stored values as text:
// its department, title, analyst, description, date (ISO 8601) and CLI,
// then each task's fields in the stored order of every field (a Null as
// empty). Whoever reads the job gets the same.
QString DerivedJobIdentity(int32_t id, const QStringList& header, const std::vector<QStringList>& tasks);
// The texts DerivedJobIdentity takes of a task's values.
QStringList IdentityTexts(const CTask& task);

// What a save of `job` with the CLI `cli` stores, as bytes to compare: the
// same job saved again gives the same bytes.
QByteArray SavedContent(const CJob& job, Currency cli);
