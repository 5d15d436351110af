#pragma once

#include <QString>

#include <iterator>

// How the tables of a job database grow. Every job database carries the
// number of its layout (a file in PRAGMA user_version, a server in the
// comment of its schema). The layout grows by steps, one list for both
// engines: step N brings a database of layout N - 1 to layout N. Each engine
// gives a step's SQL in its own folder (what it adds to the tables: a
// column, a table, an index) and writes its catalogue of stored queries for
// each layout (EngineMetadata::catalogue): a query of layout N that layout
// N - 1 lacks is one the step adds; one whose text differs between the two is
// one it replaces.
//
// A new database is made at the newest layout. A database of an earlier
// layout opens and works as it always has: what the program writes into it,
// and what db check compares it with, is the catalogue of its own layout.
// db upgrade takes it through every step above its own in one transaction
// (catalogue_upgrade.h). A database of a newer layout than the program knows
// is opened for reading only.
struct LayoutStep {
    int layout;        // the layout the step brings a database to
    const char* adds;  // what it brings, in words for db check, db upgrade and the window
};

inline constexpr LayoutStep LayoutSteps[] = {
    {2, "the length unit of each task (LengthUnit, in or cm), so that tasks in centimetres can be "
        "stored"},
    {3, "notes and photos: a job's findings and recommendations, and each task's note and up to six "
        "photos"},
    {4, "revisions: a job saved again after it was opened is kept as its newest revision, linked to "
        "the one it came from, with when and by whom it was saved"},
    {5, "the identity of each job (JobUUID), which goes with it through db copy, db export and "
        "db import, so that a job copied or imported twice is stored once, and an index of the "
        "jobs' words for the All Jobs find box"},
};

// The layouts that first keep what the steps above bring.
inline constexpr int NotesLayout = 3;
inline constexpr int RevisionsLayout = 4;
// Each job's identity and the index of the jobs' words that the find box asks.
inline constexpr int JobIdentityLayout = 5;

// The layout of the tables the program makes.
inline constexpr int NewestLayout = 1 + int(std::size(LayoutSteps));

static_assert([] {
    for (int i = 0; i < int(std::size(LayoutSteps)); ++i)
        if (LayoutSteps[i].layout != i + 2)
            return false;
    return true;
}(), "the steps follow each other from layout 2 on");

// The layout a database of `layout` counts as: one made before layouts were
// numbered (0) is of the first layout.
constexpr int EffectiveLayout(int layout)
{
    return layout < 1 ? 1 : layout;
}

// What the steps above `layout` bring, joined in one sentence ("the length
// unit of each task ..."); empty when there is none.
QString LayoutAdditions(int layout);
