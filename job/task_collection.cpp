/*
 * Holds the job's tasks in a vector in the order they were added and finds them by position or by
 * case-folded key. Every key lookup goes through find and every position lookup through at, so the
 * folding rule and the range check each stand in one place. The checks come before any change,
 * which is why a refused call leaves the entries as they were.
 */
#include "task_collection.h"

#include "error.h"

#include <algorithm>

namespace {

// Case folding rather than lower-casing: folding is the form meant for
// caseless comparison (a final sigma meets a sigma, for one).
QString FoldKey(const QString& key)
{
    return key.toCaseFolded();
}

}  // namespace

std::vector<TaskCollection::Entry>::const_iterator TaskCollection::find(const QString& key) const
{
    const QString folded = FoldKey(key);
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry& e) { return e.foldedKey == folded; });
}

const TaskCollection::Entry& TaskCollection::at(int position, const char* source) const
{
    if (position < 1 || position > count()) {
        throw BrennockError(ErrorNumber::SubscriptOutOfRange, QString::fromLatin1(source),
                            QStringLiteral("There is no task at position %1.").arg(position));
    }
    // Position 1 is element 0. The check above also keeps position 0 from becoming a huge index in
    // the unsigned cast.
    return m_entries[static_cast<size_t>(position - 1)];
}

int TaskCollection::count() const
{
    return static_cast<int>(m_entries.size());
}

void TaskCollection::add(std::shared_ptr<CTask> task, const QString& key)
{
    // Folding applies here too: "LIFT" is refused when "Lift" is present.
    if (contains(key)) {
        throw BrennockError(ErrorNumber::DuplicateKey, QStringLiteral("TaskCollection::add"),
                            QStringLiteral("This key is already associated with an element of "
                                           "this collection."));
    }
    // Both forms are kept: key() gives back the spelling used when adding, while find compares the
    // folded one without folding each entry again.
    m_entries.push_back({key, FoldKey(key), std::move(task)});
}

std::shared_ptr<CTask> TaskCollection::item(int position) const
{
    return at(position, "TaskCollection::item").task;
}

std::shared_ptr<CTask> TaskCollection::item(const QString& key) const
{
    const auto it = find(key);
    if (it != m_entries.end()) {
        return it->task;
    }
    throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("TaskCollection::item"),
                        QStringLiteral("There is no task named \"%1\" in the job.").arg(key));
}

QString TaskCollection::key(int position) const
{
    return at(position, "TaskCollection::key").key;
}

bool TaskCollection::contains(const QString& key) const
{
    return find(key) != m_entries.end();
}

void TaskCollection::remove(const QString& key)
{
    const auto it = find(key);
    if (it == m_entries.end()) {
        throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("TaskCollection::remove"),
                            QStringLiteral("There is no task named \"%1\" in the job.").arg(key));
    }
    // Later entries move down by one, so after position 2 of 3 is removed the old third task
    // answers to position 2. The task object itself lives on while another shared pointer holds
    // it.
    m_entries.erase(it);
}

void TaskCollection::clear()
{
    m_entries.clear();
}
