// The car against SAE J1979: bitmaps that match what is answered, the VIN and calibration data
// of a K-line ECU, trouble codes three to a message, a clear that clears, the freeze frame, and a
// second ECU on the bus.
#include <gtest/gtest.h>

#include <cstdio>

#include "PtyClient.h"
#include "sim/Scenario.h"

using simtest::hexBytes;
using simtest::Rig;

namespace {

// Uppercase and zero-padded to two digits, so 0x0C gives "0C". The buffer has room for the two
// digits of a byte and the terminator.
std::string hex2(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

// Sends a request that should get a single line back and returns that line's bytes. A wrong line
// count is a non-fatal failure, since ASSERT_EQ can't be used in a function that returns a value.
// With no line the result is empty, so a caller must check the size before indexing; with several,
// the first is returned.
std::vector<unsigned> onlyLine(Rig& rig, const std::string& cmd) {
    auto lines = rig.ask(cmd);
    EXPECT_EQ(lines.size(), 1u) << cmd;
    return lines.empty() ? std::vector<unsigned>{} : hexBytes(lines[0]);
}

// One service whose PID 00 reply is checked against what the service really answers. headerBytes
// is 2 for the service and PID echo, and 3 where a frame or message number follows them.
struct BitmapCase {
    const char* name;
    unsigned service;
    const char* suffix;    // after the PID in a request ("00" for the freeze frame number)
    unsigned headerBytes;  // bytes before the bitmap in the reply
    bool clearFirst;
};

class Bitmaps : public testing::TestWithParam<BitmapCase> {};

// Every PID the bitmap flags is answered, every one it leaves out gets NO DATA; bit 0 of the last
// byte stands for the next bitmap PID.
TEST_P(Bitmaps, FlagsExactlyTheAnsweredPids) {
    const BitmapCase& c = GetParam();
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // Clearing removes the freeze frame, so the bitmap has to shrink along with the answers. The
    // clear must come before the bitmap is read.
    if (c.clearFirst) {
        ASSERT_EQ(rig.ask("04"), std::vector<std::string>{"44"});
    }
    const std::string head = hex2(c.service);
    auto reply = onlyLine(rig, head + "00" + c.suffix);
    ASSERT_EQ(reply.size(), c.headerBytes + 4u);
    EXPECT_EQ(reply[0], c.service + 0x40);
    EXPECT_EQ(reply[1], 0u);
    int flagged = 0;
    for (unsigned pid = 1; pid <= 0x20; ++pid) {
        // PID 1 is the top bit of the first byte. For PID 0x16 (22), 21 / 8 picks the third byte
        // and 21 % 8 = 5 gives mask 0x04; in BF FF F9 90 that byte is F9, where the bit is clear,
        // so 0116 must get NO DATA.
        unsigned byte = reply[c.headerBytes + (pid - 1) / 8];
        bool flag = byte & (0x80u >> ((pid - 1) % 8));
        flagged += flag;
        // Uses ask and not onlyLine, because a flagged PID may answer in several messages, as the
        // VIN does with five. The first line is enough to show that the PID is answered.
        auto lines = rig.ask(head + hex2(pid) + c.suffix);
        ASSERT_FALSE(lines.empty());
        if (flag) {
            auto b = hexBytes(lines[0]);
            ASSERT_GE(b.size(), 2u) << lines[0];
            EXPECT_EQ(b[0], c.service + 0x40) << "PID " << hex2(pid);
            EXPECT_EQ(b[1], pid) << "PID " << hex2(pid);
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"NO DATA"}) << "PID " << hex2(pid) << " is not flagged";
        }
    }
    // Without this, an empty bitmap together with NO DATA for every PID would pass. Even after a
    // clear, service 02 still answers PID 02.
    EXPECT_GT(flagged, 0);
}

// The lambda makes the case name the end of the test name, so names must be unique and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Services, Bitmaps,
                         testing::Values(BitmapCase{"CurrentData", 0x01, "", 2, false},
                                         BitmapCase{"FreezeFrame", 0x02, "00", 3, false},
                                         BitmapCase{"FreezeFrameAfterClear", 0x02, "00", 3, true},
                                         BitmapCase{"MonitorTests", 0x06, "", 2, false},
                                         BitmapCase{"Controls", 0x08, "", 2, false},
                                         BitmapCase{"VehicleInfo", 0x09, "", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Car, DefaultCarHasMilOnStoredAndPendingCodesAndAFreezeFrame) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    auto status = onlyLine(rig, "0101");
    ASSERT_EQ(status.size(), 6u);
    EXPECT_TRUE(status[2] & 0x80) << "MIL";
    EXPECT_EQ(status[2] & 0x7F, 4u) << "stored code count";
    EXPECT_EQ(status[5] & ~status[4], 0u) << "only supported monitors can be incomplete";
    EXPECT_EQ(rig.ask("03"), (std::vector<std::string>{"43 01 33 03 00 04 20", "43 04 42 00 00 00 00"}));
    EXPECT_EQ(rig.ask("07"), std::vector<std::string>{"47 01 71 04 56 00 00"});
    EXPECT_EQ(rig.ask("020200"), std::vector<std::string>{"42 02 00 01 33"});
}

// Stored codes: three to a message, each further message with its own 43, padded with 00 00, an
// all-zero message when there are none, and the count in PID $01 to match.
TEST(Car, StoredCodesThreeToAMessage) {
    // Covers the four code letters and a hex digit inside a code (P2A00). Seven codes are enough
    // to reach a third message.
    const std::vector<std::string> all = {"P0101", "P0113", "C0035", "B1318", "U0100", "P2A00", "P0420"};
    for (std::size_t n = 0; n <= all.size(); ++n) {
        std::string list;
        for (std::size_t i = 0; i < n; ++i) list += all[i] + " ";
        // A zero-length list is written as "none". The MIL is off so that the top bit of byte A
        // stays clear and the whole byte can be compared with n.
        Rig rig(
            Rig::fastOptions("[ecu engine]\nstored = " + (n ? list : std::string("none")) + "\nmil = off\n"));
        ASSERT_TRUE(rig.started) << rig.error;
        auto lines = rig.ask("03");
        // Rounds up to whole messages: 4 codes give 6 / 3 = 2 and 7 give 9 / 3 = 3. No codes would
        // give 0, which is raised to 1 for the all-zero message.
        ASSERT_EQ(lines.size(), std::max<std::size_t>(1, (n + 2) / 3)) << n << " codes";
        std::vector<std::string> decoded;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            auto b = hexBytes(lines[l]);
            ASSERT_EQ(b.size(), 7u) << lines[l];
            EXPECT_EQ(b[0], 0x43u);
            for (int k = 0; k < 3; ++k) {
                auto code = static_cast<std::uint16_t>(b[1 + 2 * k] << 8 | b[2 + 2 * k]);
                // l * 3 + k is the slot's position over all messages. With n = 4 the second
                // message starts at slot 3, which holds the last code, and slots 4 and 5 must be
                // zero.
                if (l * 3 + static_cast<std::size_t>(k) >= n) {
                    EXPECT_EQ(code, 0) << "padding";
                } else {
                    decoded.push_back(elmsim::dtcText(code));
                }
            }
        }
        EXPECT_EQ(decoded, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(n)));
        auto status = onlyLine(rig, "0101");
        ASSERT_EQ(status.size(), 6u);
        EXPECT_EQ(status[2], n) << "MIL off, count " << n;
    }
}

// Off CAN pending ($07) and permanent ($0A) codes come as $03 does: three a message, padded with
// 00 00, no count byte; the count byte there only when the scenario asks for it, on CAN always.
TEST(Car, PendingAndPermanentCodeLayouts) {
    struct Case {
        const char* chip;  // "elm327": the CAN car
        const char* scenario;
        const char* request;
        std::vector<std::string> reply;
    };
    const char* const elm327 = "[chip]\nfamily = elm327\n";
    const Case cases[] = {
        {"", "", "07", {"47 01 71 04 56 00 00"}},
        {"", "[ecu engine]\npending = none\n", "07", {"47 00 00 00 00 00 00"}},
        {"",
         "[ecu engine]\npending = P0171 P0456 P0300 P0420\n",
         "07",
         {"47 01 71 04 56 03 00", "47 04 20 00 00 00 00"}},
        {"", "[ecu engine]\npending-layout = count\n", "07", {"47 02 01 71 04 56"}},
        {"", "[ecu engine]\npending-layout = count\npending = none\n", "07", {"47 00"}},
        {"",
         "[ecu engine]\npending-layout = count\npending = P0171 P0456 P0300\n",
         "07",
         {"47 03 01 71 04 56 03 00"}},
        {"", "", "0A", {"4A 01 33 04 20 00 00"}},
        {"", "[ecu engine]\npermanent-layout = count\n", "0A", {"4A 02 01 33 04 20"}},
        // An ELM327 on the same ISO 9141-2 car, and on ISO 14230-4.
        {"", elm327, "07", {"47 01 71 04 56 00 00"}},
        {"", "[chip]\nfamily = elm327\nprotocol = kwp-fast\n", "07", {"47 01 71 04 56 00 00"}},
        {"", "[chip]\nfamily = elm327\nprotocol = kwp-fast\n", "0A", {"4A 01 33 04 20 00 00"}},
        {"elm327", "", "07", {"47 02 01 71 04 56"}},
        {"elm327", "[ecu engine]\npending-layout = blocks\n", "07", {"47 02 01 71 04 56"}},
        {"elm327", "", "0A", {"4A 02 01 33 04 20"}},
    };
    for (const Case& c : cases) {
        elmsim::Options options = Rig::fastOptions(c.scenario);
        options.chip = c.chip;
        Rig rig(options);
        ASSERT_TRUE(rig.started) << rig.error;
        rig.ask("0100");  // an ELM327 searches at its first request
        EXPECT_EQ(rig.ask(c.request), c.reply) << c.chip << " " << c.scenario << c.request;
    }
}

TEST(Car, ClearReallyClears) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const auto supported = onlyLine(rig, "0101")[4];
    ASSERT_EQ(rig.ask("04"), std::vector<std::string>{"44"});
    EXPECT_EQ(rig.ask("03"), std::vector<std::string>{"43 00 00 00 00 00 00"});
    EXPECT_EQ(rig.ask("07"), std::vector<std::string>{"47 00 00 00 00 00 00"});
    auto status = onlyLine(rig, "0101");
    ASSERT_EQ(status.size(), 6u);
    EXPECT_EQ(status[2], 0u) << "MIL off, no codes";
    EXPECT_EQ(status[5], supported) << "every monitor starts again";
    EXPECT_EQ(status[3] >> 4, status[3] & 0x07u) << "the continuous ones too (byte B bits 4-6)";
    EXPECT_EQ(rig.ask("020200"), std::vector<std::string>{"42 02 00 00 00"}) << "no frame: DTC 0000";
    EXPECT_EQ(rig.ask("020C00"), std::vector<std::string>{"NO DATA"});
    auto state = rig.sim.carState();
    ASSERT_EQ(state.ecus.size(), 1u);
    EXPECT_FALSE(state.ecus[0].milOn);
    EXPECT_TRUE(state.ecus[0].storedCodes.empty());
    EXPECT_TRUE(state.ecus[0].pendingCodes.empty());
    EXPECT_FALSE(state.ecus[0].freezeFrame);
    EXPECT_EQ(state.ecus[0].clears, 1);
}

TEST(Car, MonitorsCompleteAgainWhileDriving) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    rig.ask("04");
    // Moves the drive clock forward instead of waiting, so that the monitors reset by the clear
    // have driving time in which to complete.
    rig.sim.setDriveTime(300 + 3600);
    auto status = onlyLine(rig, "0101");
    ASSERT_EQ(status.size(), 6u);
    EXPECT_EQ(status[5], 0u);
    EXPECT_EQ(status[3], 0x07u) << "continuous monitors supported and complete";
}

// PID $01 bytes B to D: B has the continuous monitors supported in bits 0-2 and incomplete in bits
// 4-6; D only ever flags monitors that C says are supported.
TEST(Car, MonitorStatusBytes) {
    struct Case {
        const char* scenario;
        unsigned b, c, d;
    };
    // Misfire, fuel and components are bits 0, 1 and 2 of B, and their incomplete flags sit four
    // bits higher: misfire gives 0x07 + 0x10 = 0x17. Naming an unsupported monitor has no effect:
    // egr leaves D at 0x00, and with continuous = fuel the misfire entry is dropped, leaving 0x02
    // + 0x20 = 0x22. An incomplete list replaces the default one, so evap's 0x04 in D goes unless
    // it is named. Diesel adds bit 3 to B.
    const Case cases[] = {
        {"", 0x07, 0x6D, 0x04},
        {"[ecu engine]\nincomplete = misfire evap\n", 0x17, 0x6D, 0x04},
        {"[ecu engine]\nincomplete = components fuel egr\n", 0x67, 0x6D, 0x00},
        {"[ecu engine]\ncontinuous = fuel\nincomplete = misfire fuel\n", 0x22, 0x6D, 0x00},
        {"[ecu engine]\ndiesel = on\n", 0x0F, 0x6D, 0x04},
    };
    for (const Case& c : cases) {
        Rig rig(Rig::fastOptions(c.scenario));
        ASSERT_TRUE(rig.started) << rig.error;
        auto status = onlyLine(rig, "0101");
        ASSERT_EQ(status.size(), 6u) << c.scenario;
        EXPECT_EQ(status[3], c.b) << c.scenario;
        EXPECT_EQ(status[4], c.c) << c.scenario;
        EXPECT_EQ(status[5], c.d) << c.scenario;
    }
}

// The refusal is a negative response: 7F, the refused service and a reason byte. Two lines for
// service 03 mean that the four default codes are still stored.
TEST(Car, ClearRefusedKeepsEverything) {
    Rig rig(Rig::fastOptions("[ecu engine]\nclear = refuse\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("04"), std::vector<std::string>{"7F 04 22"});
    EXPECT_EQ(rig.ask("03").size(), 2u);
    EXPECT_TRUE(rig.sim.carState().ecus[0].milOn);
}

// The frame holds the values of the moment the code was stored, and keeps them.
TEST(Car, FreezeFrameHoldsTheValuesOfItsMoment) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const char* pid : {"0C", "0D", "05", "04"}) {
        rig.sim.setDriveTime(150);  // the default frame's moment
        auto live = onlyLine(rig, std::string("01") + pid);
        // Moves away from the frame's moment before reading it, so a frame that merely followed
        // the live values would not match.
        rig.sim.setDriveTime(20);
        auto frozen = onlyLine(rig, std::string("02") + pid + "00");
        // The frozen reply has one byte more, the frame number after the PID. Its values therefore
        // start at index 3 and the live ones at index 2.
        ASSERT_EQ(frozen.size(), live.size() + 1) << pid;
        EXPECT_EQ(frozen[0], 0x42u);
        EXPECT_EQ(frozen[2], 0u) << "frame number";
        EXPECT_EQ(std::vector<unsigned>(frozen.begin() + 3, frozen.end()),
                  std::vector<unsigned>(live.begin() + 2, live.end()))
            << pid;
    }
}

TEST(Car, VinInFiveNumberedMessages) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // PID 01 gives the number of messages the VIN takes. Five messages of four data bytes make 20,
    // which is three fill bytes and 17 characters.
    EXPECT_EQ(rig.ask("0901"), std::vector<std::string>{"49 01 05"});
    auto lines = rig.ask("0902");
    ASSERT_EQ(lines.size(), 5u);
    std::vector<unsigned> data;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto b = hexBytes(lines[i]);
        ASSERT_EQ(b.size(), 7u) << lines[i];
        EXPECT_EQ(b[0], 0x49u);
        EXPECT_EQ(b[1], 0x02u);
        EXPECT_EQ(b[2], i + 1) << "message number";
        data.insert(data.end(), b.begin() + 3, b.end());
    }
    ASSERT_EQ(data.size(), 20u);
    EXPECT_EQ(std::vector<unsigned>(data.begin(), data.begin() + 3), std::vector<unsigned>(3, 0))
        << "three fill bytes before the 17 characters";
    std::string vin(data.begin() + 3, data.end());
    ASSERT_EQ(vin.size(), 17u);
    // The letters I, O and Q are missing from the set because a VIN may not contain them.
    EXPECT_EQ(vin.find_first_not_of("0123456789ABCDEFGHJKLMNPRSTUVWXYZ"), std::string::npos) << vin;
    EXPECT_NE(vin, "1G1JC5444R7252367");
}

TEST(Car, CalibrationIdsAndCvnsMatchTheirCounts) {
    Rig rig(
        Rig::fastOptions("[ecu engine]\ncalids = ABC123, 0123456789ABCDEF, X\ncvns = 00000001 DEADBEEF\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    auto count = onlyLine(rig, "0903");
    // The third byte counts messages, not calibration IDs: three IDs of 16 bytes, four bytes to a
    // message, give 12.
    ASSERT_EQ(count.size(), 3u);
    auto calLines = rig.ask("0904");
    ASSERT_EQ(calLines.size(), count[2]);
    ASSERT_EQ(calLines.size(), 12u) << "four messages a calibration ID";
    std::string text;
    for (std::size_t i = 0; i < calLines.size(); ++i) {
        auto b = hexBytes(calLines[i]);
        ASSERT_EQ(b.size(), 7u);
        EXPECT_EQ(b[2], i + 1);
        // Zero bytes become dots so that the padding shows in the comparison. Each ID fills 16
        // places: ABC123 gets ten dots, the 16-character one none and X fifteen.
        for (std::size_t k = 3; k < 7; ++k) text += b[k] ? static_cast<char>(b[k]) : '.';
    }
    EXPECT_EQ(text, "ABC123..........0123456789ABCDEFX...............");
    auto cvnCount = onlyLine(rig, "0905");
    ASSERT_EQ(cvnCount.size(), 3u);
    EXPECT_EQ(rig.ask("0906"), (std::vector<std::string>{"49 06 01 00 00 00 01", "49 06 02 DE AD BE EF"}));
    // A CVN is four bytes and fits one message, so here the count equals the number of CVNs. It
    // follows the cvns list, not the three calibration IDs.
    EXPECT_EQ(cvnCount[2], 2u);
}

TEST(Car, JoinedInfoLayout) {
    Rig rig(Rig::fastOptions("[ecu engine]\ninfo-layout = joined\nvin = JT2BG22K1Y0123456\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    // 0x54 flags PIDs 02, 04 and 06 alone. The message-count PIDs 01, 03 and 05 are left out,
    // since each item now comes as a single line.
    EXPECT_EQ(rig.ask("0900"), std::vector<std::string>{"49 00 54 00 00 00"});
    EXPECT_EQ(rig.ask("0902"),
              std::vector<std::string>{"49 02 01 4A 54 32 42 47 32 32 4B 31 59 30 31 32 33 34 35 36"});
    auto cal = onlyLine(rig, "0904");
    // After 49 04 comes the number of IDs, then two IDs of 16 bytes each. The VIN and CVN replies
    // have the same form, with a count of 01 and 02.
    ASSERT_EQ(cal.size(), 3u + 32u);
    EXPECT_EQ(cal[2], 2u);
    EXPECT_EQ(rig.ask("0906"), std::vector<std::string>{"49 06 02 5C 1E 7A 93 0F 42 D1 B6"});
}

// The VIN faults of real ECUs: zero bytes before the characters in the one
// message, K-line messages out of order or lost, no answer to "0900".
TEST(Car, VinPaddingOrderAndBitmapKeys) {
    struct Case {
        const char* scenario;
        const char* request;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"info-layout = joined\nvin-padding = 3\nvin = JT2BG22K1Y0123456\n",
         "0902",
         {"49 02 01 00 00 00 4A 54 32 42 47 32 32 4B 31 59 30 31 32 33 34 35 36"}},
        {"vin = JT2BG22K1Y0123456\nvin-order = 2 1 3 5 4\n",
         "0902",
         {"49 02 02 54 32 42 47", "49 02 01 00 00 00 4A", "49 02 03 32 32 4B 31", "49 02 05 33 34 35 36",
          "49 02 04 59 30 31 32"}},
        {"vin = JT2BG22K1Y0123456\nvin-order = 1 2 4 5\n",
         "0902",
         {"49 02 01 00 00 00 4A", "49 02 02 54 32 42 47", "49 02 04 59 30 31 32", "49 02 05 33 34 35 36"}},
        {"info-bitmap = off\n", "0900", {"NO DATA"}},
    };
    for (const Case& c : cases) {
        Rig rig(Rig::fastOptions(std::string("[ecu engine]\n") + c.scenario));
        ASSERT_TRUE(rig.started) << rig.error;
        EXPECT_EQ(rig.ask(c.request), c.lines) << c.scenario;
    }
    Rig silent(Rig::fastOptions("[ecu engine]\ninfo-bitmap = off\n"));
    ASSERT_TRUE(silent.started) << silent.error;
    EXPECT_EQ(silent.ask("0902").size(), 5u) << "the items still answer";
}

TEST(Car, SecondEcuAnswersWithItsOwnLines) {
    Rig rig(Rig::fastOptions("[ecu transmission]\naddress = 18\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    // The second ECU's bitmap 80 00 00 00 flags PID 01 alone. That is why 0101 gets two lines
    // below while 010C and 0902 are answered by the engine ECU only.
    EXPECT_EQ(rig.ask("0100"), (std::vector<std::string>{"41 00 BF FF F9 90", "41 00 80 00 00 00"}));
    EXPECT_EQ(rig.ask("0101").size(), 2u);
    EXPECT_EQ(rig.ask("03").back(), "43 00 00 00 00 00 00");
    EXPECT_EQ(rig.ask("010C").size(), 1u) << "only the engine ECU knows the engine speed";
    EXPECT_EQ(rig.ask("0902").size(), 5u);
    rig.ask("ATH1");
    auto lines = rig.ask("0100");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(hexBytes(lines[0])[2], 0x10u);
    EXPECT_EQ(hexBytes(lines[1])[2], 0x18u) << "the third header byte names the sender";
    // Headers must be off again, or the replies to 04 would carry address and checksum bytes and
    // not be a bare 44.
    rig.ask("ATH0");
    EXPECT_EQ(rig.ask("04"), (std::vector<std::string>{"44", "44"}));
}

// With the setting on, requests that would otherwise end in NO DATA get 7F, the service and a
// reason: 11 for a service the ECU lacks, 12 for a known service whose PID is unsupported or whose
// request is incomplete.
TEST(Car, NegativeResponsesWhenTheEcuGivesThem) {
    Rig rig(Rig::fastOptions("[ecu engine]\nnegative-responses = on\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_EQ(rig.ask("0116"), std::vector<std::string>{"7F 01 12"});
    EXPECT_EQ(rig.ask("0B"), std::vector<std::string>{"7F 0B 11"});
    EXPECT_EQ(rig.ask("05"), std::vector<std::string>{"7F 05 12"}) << "no TID and sensor";
    EXPECT_EQ(rig.ask("0200"), std::vector<std::string>{"7F 02 12"}) << "no frame number";
}

TEST(Car, IgnitionOffMeansNoEcu) {
    Rig rig(Rig::fastOptions("[drive]\nignition = off\n"));
    ASSERT_TRUE(rig.started) << rig.error;
    // The chip answers AT commands itself, so it still identifies itself with the car off. The
    // failure shows at the first request that needs the bus.
    EXPECT_EQ(rig.ask("ATI"), std::vector<std::string>{"ELM323 v1.1"});
    EXPECT_EQ(rig.ask("0100").front(), "BUS INIT: ...ERROR");
}

// The live values follow the drive: standing at idle, then cruising, with the coolant warming up.
TEST(Car, LiveValuesFollowTheDriveCycle) {
    // The limits are in physical units and inclusive. Speed is compared as the raw byte, which is
    // already km/h, while engine speed and coolant are converted first.
    struct Case {
        double t;
        unsigned minKmh, maxKmh;
        double minRpm, maxRpm;
        int minCoolant, maxCoolant;
    };
    const Case cases[] = {
        {5, 0, 0, 900, 1250, 15, 30},        // cold start, fast idle
        {130, 97, 103, 2700, 3200, 40, 70},  // first lap, 100 km/h
        {1205, 0, 0, 700, 850, 85, 93},      // warm idle at a stop
        {1260, 47, 53, 1300, 1700, 85, 93},  // warm, town speed
    };
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const Case& c : cases) {
        rig.sim.setDriveTime(c.t);
        auto speed = onlyLine(rig, "010D");
        auto rpm = onlyLine(rig, "010C");
        auto coolant = onlyLine(rig, "0105");
        ASSERT_EQ(speed.size(), 3u);
        ASSERT_EQ(rpm.size(), 4u);
        ASSERT_EQ(coolant.size(), 3u);
        EXPECT_GE(speed[2], c.minKmh) << c.t;
        EXPECT_LE(speed[2], c.maxKmh) << c.t;
        // Engine speed is sent high byte first in quarter turns per minute: 2E E0 is 12000, or
        // 3000 rpm.
        double r = (rpm[2] * 256 + rpm[3]) / 4.0;
        EXPECT_GE(r, c.minRpm) << c.t;
        EXPECT_LE(r, c.maxRpm) << c.t;
        // The coolant byte is offset by 40 so that it can express temperatures below zero: 130
        // means 90 degrees. The cast to int comes first, because an unsigned subtraction would
        // wrap below 40.
        int temp = static_cast<int>(coolant[2]) - 40;
        EXPECT_GE(temp, c.minCoolant) << c.t;
        EXPECT_LE(temp, c.maxCoolant) << c.t;
    }
}

}  // namespace
