/*
 * Exercises a list of character rows that several threads may use at once. Rows are copied out and
 * written back by index, and because indexes shift, a generation number tells a writer whether its
 * index still means the row it read. Node ids name rows independently of their index and survive
 * the removal of other rows. Single-threaded tests pin down these rules, and the last one runs a
 * reader against a thread that changes the list.
 */
#include "lists/CharacterList.h"

#include <gmock/gmock.h>

#include <functional>
#include <thread>

namespace {

CharacterRow Named(const char* name) {
    CharacterRow row;
    row.characterName = QString::fromUtf8(name);
    return row;
}

std::vector<QString> Names(const CharacterList& list) {
    std::vector<QString> names;
    for (const CharacterRow& row : list.Rows()) {
        names.push_back(row.characterName);
    }
    return names;
}

CharacterList& FilledWith(CharacterList& list, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        list.AppendRow(Named(name));
    }
    return list;
}

TEST(CharacterRow, NewRowHasNoKillsAndNoClears) {
    const CharacterRow row;
    EXPECT_TRUE(row.characterName.isEmpty());
    // Kills start at -1, which is unknown and differs from a count of 0; clears have no such state
    // and start at 0.
    EXPECT_EQ(row.nightFortressKills[9], (BossKills{-1, -1, -1, -1}));
    EXPECT_EQ(row.keystoneClears, (KeystoneClears{0, 0, 0, 0}));
}

// One running boss index spans the raids in order: 0 to 6, 7 to 9 and 10 to 19. Index 9 is thus
// slot 9 - 7 = 2 of the second raid, and 19 is slot 19 - 10 = 9 of the third.
TEST(CharacterRow, BossIndexesMapOntoTheThreeRaids) {
    CharacterRow row;
    KillsAt(row, 0).lfr = 10;
    KillsAt(row, 6).normal = 16;
    KillsAt(row, 7).heroic = 17;
    KillsAt(row, 9).mythic = 19;
    KillsAt(row, 10).lfr = 20;
    KillsAt(row, 19).mythic = 29;
    EXPECT_EQ(row.emeraldNightmareKills[0].lfr, 10);
    EXPECT_EQ(row.emeraldNightmareKills[6].normal, 16);
    EXPECT_EQ(row.trialOfValorKills[0].heroic, 17);
    EXPECT_EQ(row.trialOfValorKills[2].mythic, 19);
    EXPECT_EQ(row.nightFortressKills[0].lfr, 20);
    EXPECT_EQ(row.nightFortressKills[9].mythic, 29);
}

// Indexes all refer to the list before the call. Removing {0, 2} from a, b, c, d takes a and c;
// applied one after the other, 2 would have hit d. Indexes outside the list are skipped, so {-1,
// 1, 3, 9} removes b and d, while {4} alone removes nothing and leaves the generation as it was.
TEST(CharacterList, RemovesAtHeadMiddleAndTailOneOrManyAtOnce) {
    struct Case {
        std::vector<int> indexes;
        std::vector<QString> left;
        bool moved;  // the generation changes
    };
    for (const Case& c : {Case{{0}, {"b", "c", "d"}, true}, Case{{1}, {"a", "c", "d"}, true},
                          Case{{3}, {"a", "b", "c"}, true}, Case{{4}, {"a", "b", "c", "d"}, false},
                          Case{{-1}, {"a", "b", "c", "d"}, false}, Case{{0, 2}, {"b", "d"}, true},
                          Case{{1, 2}, {"a", "d"}, true}, Case{{-1, 1, 3, 9}, {"a", "c"}, true},
                          Case{{0, 1, 2, 3}, {}, true}, Case{{}, {"a", "b", "c", "d"}, false}}) {
        CharacterList list;
        FilledWith(list, {"a", "b", "c", "d"});
        const CharacterList::NodeId last = list.NodeAt(3);
        const uint64_t generation = list.Generation();
        list.RemoveRowsAt(c.indexes);
        EXPECT_EQ(Names(list), c.left) << testing::PrintToString(c.indexes);
        EXPECT_EQ(list.Generation() != generation, c.moved) << testing::PrintToString(c.indexes);
        // The rows left keep their nodes.
        if (!c.left.empty() && c.left.back() == QStringLiteral("d")) {
            // Here d has moved to a lower index, yet its node id is the one taken before the
            // removal.
            EXPECT_EQ(list.NodeAt(list.Count() - 1), last);
        }
    }
}

TEST(CharacterList, RemovingTheOnlyRowEmptiesTheListForANewHead) {
    CharacterList list;
    // Head and tail are the same row here, so both ends have to be reset for the append below to
    // work.
    FilledWith(list, {"a"}).RemoveRowsAt({0});
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.RowAt(0).has_value());
    list.AppendRow(Named("b"));
    EXPECT_EQ(Names(list), std::vector<QString>{"b"});
}

TEST(CharacterList, CopiesOutAndWritesBackByIndex) {
    CharacterList list;
    FilledWith(list, {"a", "b"});
    CharacterRow copy = *list.RowAt(1);
    copy.level = QStringLiteral("110");
    EXPECT_TRUE(list.RowAt(1)->level.isEmpty()) << "a copy must not change the list";
    list.ReplaceRowAt(1, copy);
    EXPECT_EQ(list.RowAt(1)->level, QStringLiteral("110"));
    list.ReplaceRowAt(2, copy);  // beyond the end: ignored
    EXPECT_EQ(list.Count(), 2);
    list.ClearRows();
    EXPECT_EQ(list.Count(), 0);
}

// A worker that read a row at an index writes it back only while no row has moved since.
TEST(CharacterList, WritesBackOnlyInTheGenerationItRead) {
    CharacterList list;
    FilledWith(list, {"a", "b", "c"});
    const uint64_t read = list.Generation();
    list.AppendRow(Named("d"));
    EXPECT_EQ(list.Generation(), read) << "appending moves no row";
    // The append left index 1 meaning the same row, so the generation read before it is still
    // accepted.
    EXPECT_TRUE(list.ReplaceRowAtIf(1, Named("b2"), read));

    struct Change {
        const char* name;
        std::function<void(CharacterList&)> apply;
    };
    // Each change starts from a fresh list of three rows. The rewrite puts back the very same rows
    // and still counts as a change, since a writer cannot know that its row stayed in place.
    for (const Change& change : std::vector<Change>{
             {"remove", [](CharacterList& l) { l.RemoveRowsAt({0}); }},
             {"clear", [](CharacterList& l) { l.ClearRows(); }},
             {"rewrite", [](CharacterList& l) { l.RewriteRows(l.Rows()); }},
         }) {
        CharacterList changed;
        FilledWith(changed, {"a", "b", "c"});
        const uint64_t before = changed.Generation();
        change.apply(changed);
        // Taken after the change, so the comparison below shows that the refused write altered
        // nothing; after "remove", index 1 still exists but now means c.
        const std::vector<QString> names = Names(changed);
        EXPECT_FALSE(changed.ReplaceRowAtIf(1, Named("late"), before)) << change.name;
        EXPECT_EQ(Names(changed), names) << change.name;
    }
    // One row for a list of four is refused as a whole, and the old rows stay.
    EXPECT_FALSE(list.RewriteRows({Named("x")})) << "a rewrite keeps the count";
    EXPECT_THAT(Names(list), testing::ElementsAre("a", "b2", "c", "d"));
}

// Both ends count, so a node to itself gives 1 and the first to the last of four gives 4.
TEST(CharacterList, CountsRowsBetweenTwoNodes) {
    CharacterList list;
    FilledWith(list, {"a", "b", "c", "d"});
    // Looks the node up at the time of the call: after the removal below, node(2) is d and no
    // longer c.
    const auto node = [&list](int i) { return list.NodeAt(i); };
    EXPECT_EQ(list.CountRowsBetween(node(1), node(1)), 1);
    EXPECT_EQ(list.CountRowsBetween(node(0), node(3)), 4);
    EXPECT_EQ(list.CountRowsBetween(node(1), node(2)), 2);
    // The last node before the first: counts to the end.
    EXPECT_EQ(list.CountRowsBetween(node(2), node(0)), 2);
    EXPECT_EQ(list.CountRowsBetween(node(2), CharacterList::kNoNode), 2);
    // A first node that is not in the list, or no longer.
    const CharacterList::NodeId removed = node(0);
    list.RemoveRowsAt({0});
    EXPECT_EQ(list.CountRowsBetween(removed, node(2)), 0);
    EXPECT_EQ(list.CountRowsBetween(CharacterList::kNoNode, node(2)), 0);
    EXPECT_EQ(list.NodeAt(3), CharacterList::kNoNode);
}

TEST(CharacterList, WalksNeverMeetRowsBeingDestroyed) {
    CharacterList list;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            for (int i = 0; i < 8; ++i) {
                if (auto row = list.RowAt(i)) {
                    // Both names ever stored have four letters, so another size would mean the
                    // reader saw a row half written or already destroyed.
                    EXPECT_EQ(row->characterName.size(), 4);
                }
            }
        }
    });
    // Two rows in three rounds remain, so between clears the list grows past the eight indexes the
    // reader visits, while row 0 is constantly replaced or removed under it.
    for (int round = 0; round < 2000; ++round) {
        list.AppendRow(Named("abcd"));
        list.ReplaceRowAt(0, Named("wxyz"));
        if (round % 3 == 0) {
            list.RemoveRowsAt({0});
        }
        if (round % 50 == 0) {
            list.ClearRows();
        }
    }
    // The reader loops until this is set, so it has to come before the join.
    done = true;
    reader.join();
}

}  // namespace
