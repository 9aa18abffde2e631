/*
 * Tests the MTS-ESP client through its C-style functions and its class in three settings: no
 * master library on the machine, a retuning table injected through MtsTestHook, and a hand-built
 * MtsMasterLibrary whose function pointers lead to StandInMaster's static functions. Each shows
 * how notes, scale names and master presence are answered, including out-of-range notes, a null
 * client and non-finite or non-positive data. It also checks that a client registers on
 * construction and deregisters on destruction.
 */
#include "engine/MtsClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{
bool masterLibraryInstalled()
{
    // open returns null when no usable library is found; otherwise the unique_ptr deletes the
    // opened object at once, as only the yes/no answer is needed.
    return std::unique_ptr<MtsMasterLibrary>(MtsMasterLibrary::open(MtsClient::masterLibraryPath)) != nullptr;
}

// A stand-in master: a frequency table, a connection flag and counters of registered clients.
struct StandInMaster
{
    // Static so that plain function pointers in MtsMasterLibrary can reach them; the state is
    // shared across tests, so the test using it resets it first.
    static inline double frequencies[128] = {};
    static inline bool connected = true;
    static inline int clients = 0;

    static void registerClient() { ++clients; }
    static void deregisterClient() { --clients; }
    static bool hasMaster() { return connected; }
    static const double* tuningTable() { return frequencies; }
    static const char* scaleName() { return "Stand-in"; }

    static void equalTemperament()
    {
        // Note 69 is 440 Hz and each semitone a factor of 2^(1/12), so note 60 comes to about
        // 261.6256 Hz, the figure used below.
        for (int note = 0; note < 128; ++note)
            frequencies[note] = 440.0 * std::exp2((note - 69) / 12.0);
    }
};

// Clears the injected table whatever a test does, so no test leaks a tuning into another.
struct InjectedTuningGuard
{
    // Runs on every exit from the test, including a failed ASSERT that returns early.
    ~InjectedTuningGuard() { MtsTestHook::clear(); }
};
} // namespace

TEST(MtsClient, WithoutAMasterEveryNoteIsUntunedAndNoScaleIsNamed)
{
    // The no-master answers can only be checked where no master library exists, so the test is
    // skipped otherwise.
    if (masterLibraryInstalled())
        GTEST_SKIP() << "an MTS-ESP master library is installed on this machine";

    // A client is still handed out without a master, and every question is answered as no
    // retuning, including notes outside 0..127.
    MtsClient* client = MTS_RegisterClient();
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(MtsClient::isMasterLibraryLoaded());
    EXPECT_FALSE(MTS_HasMaster(client));
    EXPECT_STREQ(MTS_GetScaleName(client), "");
    for (int note : {0, 60, 69, 127, 128, -1, 1000})
        EXPECT_EQ(MTS_RetuningInSemitones(client, note), 0.0) << "note " << note;
    MTS_DeregisterClient(client);

    // A missing client is answered like a client without master.
    EXPECT_EQ(MTS_RetuningInSemitones(nullptr, 60), 0.0);
    EXPECT_FALSE(MTS_HasMaster(nullptr));
    EXPECT_STREQ(MTS_GetScaleName(nullptr), "");
}

TEST(MtsClient, LibraryThatIsMissingOrLacksTheMasterFunctionsMeansNoMaster)
{
    // A missing path, a null path and a loadable library without the master functions all give
    // null.
    EXPECT_EQ(MtsMasterLibrary::open("/nonexistent/folder/libMTS.so"), nullptr);
    EXPECT_EQ(MtsMasterLibrary::open(nullptr), nullptr);
    // A loadable library that offers none of the functions.
    EXPECT_EQ(MtsMasterLibrary::open("libm.so.6"), nullptr);
}

TEST(MtsClient, InjectedRetuningIsAnsweredPerNoteUntilCleared)
{
    InjectedTuningGuard guard;
    std::array<double, 128> table{};
    for (int note = 0; note < 128; ++note)
        table[(size_t)note] = 0.01 * note - 0.5;
    table[61] = std::numeric_limits<double>::quiet_NaN();
    table[62] = std::numeric_limits<double>::infinity();

    MtsClient client;
    // While injected, the table makes the client report a master and the given scale name.
    MtsTestHook::injectRetuning(table, "Pelog 7");
    EXPECT_TRUE(client.hasMaster());
    EXPECT_STREQ(client.getScaleName(), "Pelog 7");

    struct Case
    {
        int note;
        double expected;
    };
    for (const auto& c : {Case{0, -0.5}, Case{60, 0.1}, Case{127, 0.77},
                          Case{60 + 128, 0.1},           // notes are reduced to seven bits
                          Case{61, 0.0}, Case{62, 0.0}}) // a non-finite retuning never reaches a voice
        EXPECT_DOUBLE_EQ(MTS_RetuningInSemitones(&client, c.note), c.expected) << "note " << c.note;

    MtsTestHook::clear();
    // Once cleared, the client falls back to the real library, so the untuned answers are checked
    // only where none is installed.
    if (!masterLibraryInstalled())
    {
        EXPECT_EQ(client.retuningInSemitones(60), 0.0);
        EXPECT_FALSE(client.hasMaster());
    }
}

TEST(MtsClient, ConnectedMasterTableIsReadAsSemitonesAgainstEqualTemperament)
{
    // Every function pointer is filled and the shared state reset before the client exists, since
    // its constructor registers at once.
    MtsMasterLibrary library;
    library.registerClient = &StandInMaster::registerClient;
    library.deregisterClient = &StandInMaster::deregisterClient;
    library.hasMaster = &StandInMaster::hasMaster;
    library.tuningTable = &StandInMaster::tuningTable;
    library.scaleName = &StandInMaster::scaleName;
    StandInMaster::equalTemperament();
    StandInMaster::connected = true;
    StandInMaster::clients = 0;

    {
        MtsClient client(&library);
        EXPECT_EQ(StandInMaster::clients, 1);
        EXPECT_TRUE(client.hasMaster());
        EXPECT_STREQ(client.getScaleName(), "Stand-in");
        EXPECT_NEAR(client.retuningInSemitones(69), 0.0, 1e-12);

        struct Case
        {
            const char* name;
            int note;
            double frequency;
            double expected;
        };
        // Expected retuning is 12·log2(frequency / equal-tempered frequency): half of 261.63 Hz
        // gives −12, and 2^(0.3/12) times it gives 0.3.
        for (const auto& c :
             {Case{"a quarter tone up", 69, 440.0 * std::exp2(0.5 / 12.0), 0.5},
              Case{"an octave down", 60, 261.6255653005986 / 2.0, -12.0},
              Case{"changed again (no stale answer)", 60, 261.6255653005986 * std::exp2(0.3 / 12.0), 0.3},
              Case{"zero frequency", 64, 0.0, 0.0}, Case{"negative frequency", 65, -100.0, 0.0},
              Case{"NaN frequency", 66, std::numeric_limits<double>::quiet_NaN(), 0.0},
              Case{"infinite frequency", 67, std::numeric_limits<double>::infinity(), 0.0}})
        {
            // The table changes under a live client and each note is asked twice, so an answer
            // kept from an earlier value or from the first call would show.
            StandInMaster::frequencies[c.note] = c.frequency;
            EXPECT_NEAR(client.retuningInSemitones(c.note), c.expected, 1e-9) << c.name;
            EXPECT_NEAR(client.retuningInSemitones(c.note), c.expected, 1e-9) << c.name << ", asked twice";
        }

        StandInMaster::connected = false;
        EXPECT_EQ(client.retuningInSemitones(69), 0.0) << "a disconnected master retunes nothing";
        EXPECT_FALSE(client.hasMaster());
        EXPECT_STREQ(client.getScaleName(), "");
    }
    EXPECT_EQ(StandInMaster::clients, 0) << "the client deregisters when it goes";
}
