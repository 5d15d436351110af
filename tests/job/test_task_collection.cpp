/*
 * Checks how a task collection finds, orders and refuses its entries, by key and by position. The
 * helpers turn its state into values a test can compare: the keys in order, and the number of the
 * error a call throws. One parameterized test takes pairs of spellings through add, lookup,
 * refused duplicate and removal; the plain tests cover order, failures and reuse after clearing.
 * Positions count from 1 throughout.
 */
#include "error.h"
#include "job_test_support.h"
#include "task_collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::shared_ptr<CTask> NewTask(const QString& name)
{
    auto t = std::make_shared<CTask>();
    t->setName(name);
    return t;
}

QStringList Keys(const TaskCollection& c)
{
    QStringList keys;
    for (int i = 1; i <= c.count(); ++i) {
        keys << c.key(i);
    }
    return keys;
}

// Gives 0 when the call returns normally. An exception of another type is not caught here and
// fails the test.
long ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BrennockError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

// Keys that differ only in letter case are one key, whichever way round.
struct KeyCase {
    const char* stored;
    const char* asked;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// KeyCase; failures then show both spellings.
void PrintTo(const KeyCase& k, std::ostream* os)
{
    *os << '"' << k.stored << "\" asked as \"" << k.asked << '"';
}

class CollectionKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CollectionKeyTest, KeysMeetWithoutRegardToCase)
{
    const auto stored = QString::fromUtf8(GetParam().stored);
    const auto asked = QString::fromUtf8(GetParam().asked);
    TaskCollection c;
    auto task = NewTask(stored);
    c.add(task, stored);

    EXPECT_TRUE(c.contains(asked));
    EXPECT_EQ(c.item(asked), task);
    // The entry keeps the spelling it was added under.
    EXPECT_EQ(c.key(1), stored);
    // The refused task is a new object, so the checks after this also show that it did not replace
    // the stored one.
    EXPECT_EQ(ErrorOf([&] { c.add(NewTask(asked), asked); }), ErrorNumber::DuplicateKey);
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(c.item(1), task);

    c.remove(asked);
    EXPECT_EQ(c.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectionKeyTest,
    ::testing::Values(KeyCase{"Lift A", "lift a"}, KeyCase{"lift a", "LIFT A"},
                      KeyCase{"Lift A", "Lift A"}, KeyCase{"Ébarber", "éBARBER"},
                      // A final sigma folds to a plain one; lower-casing alone misses it.
                      KeyCase{"ΟΔΟΣ", "οδος"}));

TEST(TaskCollection, DifferentKeysStaySeparate)
{
    TaskCollection c;
    c.add(NewTask("Lift A"), "Lift A");
    // The trailing space makes this a key of its own: letter case is ignored, spaces are not.
    c.add(NewTask("Lift A "), "Lift A ");
    c.add(NewTask("Lift B"), "Lift B");
    EXPECT_EQ(Keys(c), (QStringList{"Lift A", "Lift A ", "Lift B"}));
}

TEST(TaskCollection, RemovalClosesTheGapAndReAddGoesToTheEnd)
{
    TaskCollection c;
    for (const char* n : {"A", "B", "C"}) {
        c.add(NewTask(n), n);
    }
    // Holds its own reference, so the task outlives its removal and the same object can be added
    // again.
    auto b = c.item("B");
    c.remove("b");
    EXPECT_EQ(Keys(c), (QStringList{"A", "C"}));
    c.add(b, "B");
    EXPECT_EQ(Keys(c), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(c.item(3), b);
}

// Every refused request leaves the collection as it was.
TEST(TaskCollection, FailuresLeaveTheCollectionUnchanged)
{
    TaskCollection c;
    c.add(NewTask("A"), "A");
    c.add(NewTask("B"), "B");

    // The calls share one collection by reference. With two entries, position 3 is the first past
    // the end.
    struct Case {
        const char* what;
        std::function<void()> call;
        long error;
    } cases[] = {
        {"item of a missing key", [&] { c.item("C"); }, ErrorNumber::InvalidArgument},
        {"remove of a missing key", [&] { c.remove("C"); }, ErrorNumber::InvalidArgument},
        {"item at position 0", [&] { c.item(0); }, ErrorNumber::SubscriptOutOfRange},
        {"item past the end", [&] { c.item(3); }, ErrorNumber::SubscriptOutOfRange},
        {"key past the end", [&] { c.key(3); }, ErrorNumber::SubscriptOutOfRange},
        {"duplicate add", [&] { c.add(NewTask("a"), "a"); }, ErrorNumber::DuplicateKey},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(ErrorOf(k.call), k.error);
        // Compared after each call, so a change is reported under the case that made it.
        EXPECT_EQ(Keys(c), (QStringList{"A", "B"}));
    }
}

TEST(TaskCollection, ClearEmptiesAndKeysCanBeUsedAgain)
{
    TaskCollection c;
    c.add(NewTask("A"), "A");
    c.clear();
    EXPECT_EQ(c.count(), 0);
    EXPECT_FALSE(c.contains("A"));
    // Would be refused as a duplicate of "A" if clearing had left the old key behind.
    c.add(NewTask("a"), "a");
    EXPECT_EQ(Keys(c), QStringList{"a"});
}
