#pragma once

#include <QString>

#include <memory>

class CDatabase;
class PasswordSource;
class ProgramSettings;

// The one place where the program opens a job database: at start-up (the
// start-up dialog or a file named on the command line) and from the File
// menu (Open Job Database..., Open Team Database..., New Job Database...,
// Recent Job Databases). A path may name a team's job database on a server
// (a postgresql:// URI); a password the server wants and libpq does not have
// is asked for through `passwords` (nullptr: nowhere; libpq's own sources
// still apply), which the caller keeps.
//
// Opens the file as a new session, which the caller then puts in place of
// the one in use: a file that fails to open leaves the database in use open
// and working. It throws that failure (ErrorNumber::DatabaseOpen, "Error
// opening the database."), with a paragraph on its cause (a damaged file, a
// server that cannot be reached, a wrong password) added to the
// description. On success the file heads the recent list of settings (when
// given), and what the user should know of the file (a newer version's file
// open read-only, stored queries not the program's own, triggers or views;
// see CDatabase::OpenWarnings) is shown once in a message box.
std::unique_ptr<CDatabase> OpenJobDatabaseFile(const QString& path, ProgramSettings* settings,
                                               PasswordSource* passwords = nullptr);

// The name of a new job database file: path with ".bjd" added unless it ends
// so already (letter case ignored), so that the file is known as a job
// database by its name.
QString WithJobDatabaseExtension(const QString& path);
