// Numbers as exporters write them and as they should not: the text reader gives the float (or
// double) nearest the text, as strtof (strtod) does, whichever way it reads them; binary arrays
// read the same however the file cuts them into lists.

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/MappedFile.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace xfile;

namespace {

constexpr const char* kNumbersTemplate = "template Numbers {\n <8C3D7A54-1E2B-4F6A-9D0C-3B5E7F912A46>\n"
                                         " DWORD nf;\n array FLOAT f[nf];\n DWORD nd;\n array DOUBLE d[nd];\n"
                                         " DWORD nw;\n array DWORD w[nw];\n}\n";

std::string Joined(const std::vector<std::string>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? "" : ",\n") + values[i];
    return out + ";";
}

// One Numbers object in a text file of the given float size.
std::string NumbersText(const std::vector<std::string>& floats, const std::vector<std::string>& doubles,
    const std::vector<std::string>& dwords, const char* floatBits = "0032")
{
    return std::string("xof 0303txt ") + floatBits + "\n" + kNumbersTemplate + "Numbers {\n "
        + std::to_string(floats.size()) + ";\n" + Joined(floats) + ";\n " + std::to_string(doubles.size()) + ";\n"
        + Joined(doubles) + ";\n " + std::to_string(dwords.size()) + ";\n" + Joined(dwords) + ";\n}\n";
}

struct NumbersRead {
    std::vector<double> floats;
    std::vector<double> doubles;
    std::vector<int64_t> dwords;
};

::testing::AssertionResult ReadNumbers(std::string_view file, NumbersRead& out,
    std::shared_ptr<const TemplateRegistry> templates = nullptr)
{
    Document doc;
    if (const Status s = ReadXFile(file, doc, std::move(templates)); !s)
        return ::testing::AssertionFailure() << s.Message();
    const DataObject numbers = doc.TopLevel(0);
    const MemberRef f = numbers.Member("f");
    const MemberRef d = numbers.Member("d");
    const MemberRef w = numbers.Member("w");
    out = {};
    for (size_t i = 0; i < f.Count(); ++i)
        out.floats.push_back(f.Real(i).value_or(-1234.5));
    for (size_t i = 0; i < d.Count(); ++i)
        out.doubles.push_back(d.Real(i).value_or(-1234.5));
    for (size_t i = 0; i < w.Count(); ++i)
        out.dwords.push_back(w.Integer(i).value_or(-1));
    return ::testing::AssertionSuccess();
}

// Equal to the last bit (both NaN counts as equal).
bool SameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectLikeStrto(const std::vector<std::string>& texts, const std::vector<double>& read, bool single)
{
    ASSERT_EQ(read.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const double expected = single ? static_cast<double>(std::strtof(texts[i].c_str(), nullptr))
                                       : std::strtod(texts[i].c_str(), nullptr);
        EXPECT_TRUE(SameBits(read[i], expected))
            << texts[i] << (single ? " as a float: " : " as a double: ") << read[i] << " instead of " << expected;
    }
}

} // namespace

TEST(Numbers, HardCasesReadAsStrtofAndStrtodReadThem)
{
    const std::vector<std::string> cases = {
        "0.1", "-39.875000", "0", "-0", "-0.000000", "000123.4500", ".5", "5.", "-.5", "+1.5", "1e5", "1E+05", "2.5E-3",
        "123456.789", "0.000001", "340282346638528859811704183484516925440",
        // Halfway between two floats: ties go to the even one.
        "16777217", "16777217.00001", "16777219",
        // Near a halfway point whose double is the halfway point itself: rounding the double to a
        // float would be wrong.
        "2.749544946709648e-04", "7.723983749747276e-02", "3.110899939201772e-03", "7.68000373840332e+01",
        "1.000000178813934326", "1.0000001788139343",
        // The ends of the float range, and beyond.
        "3.4028235e38", "3.4028234e38", "3.4028236e38", "1e39", "1.17549435e-38", "1.1754942e-38", "1e-45", "1e-50",
        "7.038531e-26", "8.589973e9", "1e23", "9007199254740993", "2.2250738585072011e-308", "4.9406564584124654e-324",
        "1e400", "-1e400", "1e-400", "99999999999999999999", "0.1000000000000000055511151231257827",
        "1.00000000000000000000000000000000000000000000001", "123456789012345678901234567890e-20",
    };
    NumbersRead read;
    ASSERT_TRUE(ReadNumbers(NumbersText(cases, cases, {"1"}), read));
    ExpectLikeStrto(cases, read.floats, true);
    ExpectLikeStrto(cases, read.doubles, false);
    // A 64-bit file keeps its FLOATs as doubles.
    ASSERT_TRUE(ReadNumbers(NumbersText(cases, {"1"}, {"1"}, "0064"), read));
    ExpectLikeStrto(cases, read.floats, false);
}

TEST(Numbers, ManyRandomNumbersReadAsStrtofAndStrtodReadThem)
{
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-45, 40);
    std::uniform_int_distribution<int> precision(0, 19);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> form(0, 3);
    std::vector<std::string> texts;
    char buffer[96];
    for (int i = 0; i < 60000; ++i) {
        const double value = (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent(random));
        switch (form(random)) {
        case 0: std::snprintf(buffer, sizeof buffer, "%.*g", precision(random) + 1, value); break;
        case 1: std::snprintf(buffer, sizeof buffer, "%.*f", precision(random) % 10, std::fmod(value, 1e7)); break;
        case 2: std::snprintf(buffer, sizeof buffer, "%.*e", precision(random), value); break;
        default: {
            // Digits with the point anywhere, as many as 21 of them.
            std::string text = i % 3 ? "" : "-";
            const int count = 1 + precision(random) % 21;
            const int point = digit(random) * count / 9;
            for (int k = 0; k < count; ++k) {
                if (k == point)
                    text += '.';
                text += static_cast<char>('0' + digit(random));
            }
            std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        }
        }
        texts.emplace_back(buffer);
    }
    NumbersRead read;
    ASSERT_TRUE(ReadNumbers(NumbersText(texts, texts, {"1"}), read));
    ExpectLikeStrto(texts, read.floats, true);
    ExpectLikeStrto(texts, read.doubles, false);
}

TEST(Numbers, ListsReadTheSameWhateverStandsBetweenTheValuesAndWhereverTheyFall)
{
    // Long lists are read in blocks of bytes: values of the quick forms and of others, parted by
    // every kind of separator, blank and comment, shifted a byte at a time so that each value
    // and each gap falls on every place of a block and across the edge of one.
    const std::vector<std::string> floats = {"-40.000000", "0.250000", "12345678.1234567", "1234567.12345678",
        "123456789.5", "0.000000001", "-.5", "5.", "7", "-0", "1e3", "2.5E-3", "16777217", "0.1", "3.4028235e38",
        "99999999.9999999", "-16777217.00001", "0.000000", "1234567890123456789012"};
    const std::vector<std::string> dwords = {"0", "4", "700", "12345678", "123456789", "4294967295", "007", "1"};
    const std::vector<std::string> gaps = {",", ";", ", ", ";,\n   ", "\t", "\r\n", " // 1.5, 2\n ", " # 9;\n",
        std::string(70, ' ') + ",", ";;\n" + std::string(64, ' ')};
    const auto list = [&](const std::vector<std::string>& values, size_t turn) {
        std::string out;
        for (size_t i = 0; i < values.size(); ++i) {
            out += values[i];
            // No separator before a minus sign, which starts a new value by itself.
            const bool minusNext = i + 1 < values.size() && values[i + 1][0] == '-' && (i + turn) % 4 == 0;
            out += minusNext ? "" : gaps[(i + turn) % gaps.size()];
        }
        return out;
    };
    for (size_t shift = 0; shift < 80; ++shift) {
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        const size_t turn = shift % gaps.size();
        const std::string text = std::string("xof 0303txt 0032\n") + kNumbersTemplate + "Numbers {" + std::string(shift, ' ')
            + std::to_string(floats.size()) + ";" + list(floats, turn) + ";\n 1; 2.5;;\n " + std::to_string(dwords.size()) + ";"
            + list(dwords, turn + 1) + ";\n}\n" + (shift % 2 ? "// " + std::string(100, '-') + "\n" : "");
        NumbersRead read;
        ASSERT_TRUE(ReadNumbers(text, read));
        ExpectLikeStrto(floats, read.floats, true);
        ASSERT_EQ(read.dwords.size(), dwords.size());
        for (size_t i = 0; i < dwords.size(); ++i)
            EXPECT_EQ(read.dwords[i], std::stoll(dwords[i])) << dwords[i];
    }

    // A value the reader cannot take in the middle of a long list is an error at its place.
    std::vector<std::string> values(200, "1.500000");
    values[150] = "1.5x";
    Document doc;
    const Status s = ReadXFile(NumbersText(values, {"1"}, {"1"}), doc);
    ASSERT_FALSE(s);
    EXPECT_NE(s.Message().find("line 163, column 4: expected a number (member f of Numbers)"), std::string::npos) << s.Message();
}

TEST(Numbers, SpecialFormsAndIntegersAreReadWhereverTheyStand)
{
    // Microsoft's forms of NaN and infinity, between ordinary numbers.
    NumbersRead read;
    ASSERT_TRUE(ReadNumbers(NumbersText({"1.5", "1.#QNAN0", "-1.#INF00", "2.5", "-1.#IND00"}, {"1.#INF00"}, {"1"}), read));
    ASSERT_EQ(read.floats.size(), 5u);
    EXPECT_EQ(read.floats[0], 1.5);
    EXPECT_TRUE(std::isnan(read.floats[1]));
    EXPECT_EQ(read.floats[2], -INFINITY);
    EXPECT_EQ(read.floats[3], 2.5);
    EXPECT_TRUE(std::isnan(read.floats[4]));
    EXPECT_EQ(read.doubles, (std::vector<double>{INFINITY}));

    // DWORDs: plain digits, signs, leading zeros, whole numbers written as reals, the largest.
    ASSERT_TRUE(ReadNumbers(NumbersText({"1"}, {"1"}, {"7", "+7", "007", "4294967295", "-1", "3.0", "2e3", "0"}), read));
    EXPECT_EQ(read.dwords, (std::vector<int64_t>{7, 7, 7, 4294967295, 4294967295, 3, 2000, 0}));

    struct Refused {
        std::string value;
        const char* message;
    };
    for (const Refused& r : std::vector<Refused>{{"4294967296", "out of range for DWORD"}, {"1.5", "expected an integer"},
             {"x", "expected an integer"}, {"99999999999999999999", "expected an integer"}}) {
        SCOPED_TRACE(r.value);
        Document doc;
        const Status s = ReadXFile(NumbersText({"1"}, {"1"}, {"5", r.value}), doc);
        ASSERT_FALSE(s);
        EXPECT_NE(s.Message().find(r.message), std::string::npos) << s.Message();
        EXPECT_NE(s.Message().find("member w of Numbers"), std::string::npos) << s.Message();
    }
    Document doc;
    const Status s = ReadXFile(NumbersText({"1.5", "2.5", "abc"}, {"1"}, {"1"}), doc);
    ASSERT_FALSE(s);
    EXPECT_NE(s.Message().find("expected a number (member f of Numbers)"), std::string::npos) << s.Message();
}

namespace {

// A binary Numbers object (the template comes with the registry) written list by list.
class NumbersBinary {
public:
    void Token(uint16_t token) { Raw(token, 2); }
    void Raw(uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            bytes_ += static_cast<char>(value >> (8 * i));
    }
    void Integers(const std::vector<uint32_t>& values)
    {
        Token(kTokenIntegerList);
        Raw(static_cast<uint32_t>(values.size()), 4);
        for (uint32_t v : values)
            Raw(v, 4);
    }
    void Floats(const std::vector<float>& values)
    {
        Token(kTokenFloatList);
        Raw(static_cast<uint32_t>(values.size()), 4);
        for (float v : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            Raw(bits, 4);
        }
    }
    std::string File() const
    {
        std::string out = "xof 0303bin 0032";
        out += std::string("\x01\x00\x07\x00\x00\x00Numbers\x0a\x00", 15);
        return out + bytes_ + std::string("\x0b\x00", 2);
    }

private:
    std::string bytes_;
};

std::shared_ptr<TemplateRegistry> NumbersRegistry()
{
    auto registry = std::make_shared<TemplateRegistry>(StandardTemplates());
    const Status s = registry->RegisterTemplates(std::string("xof 0303txt 0032\n") + kNumbersTemplate);
    EXPECT_TRUE(s) << s.Message();
    return registry;
}

} // namespace

TEST(Numbers, BinaryArraysReadTheSameHoweverTheListsAreCut)
{
    const auto registry = NumbersRegistry();
    const std::vector<double> floats = {0.5, -1.25, 3.0, 1e-3f, 7.0, 8.5};
    NumbersRead read;

    NumbersBinary oneListEach;
    oneListEach.Integers({6});
    oneListEach.Floats({0.5f, -1.25f, 3.0f, 1e-3f, 7.0f, 8.5f});
    oneListEach.Integers({1});
    oneListEach.Floats({2.5f});
    oneListEach.Integers({3, 10, 20, 30});
    ASSERT_TRUE(ReadNumbers(oneListEach.File(), read, registry));
    EXPECT_EQ(read.floats, floats);
    EXPECT_EQ(read.doubles, (std::vector<double>{2.5}));
    EXPECT_EQ(read.dwords, (std::vector<int64_t>{10, 20, 30}));

    // Cut anywhere, with separators between lists, a whole number of a FLOAT given as an integer,
    // counts and DWORDs written as floats, and one list running on from one member to the next.
    NumbersBinary cut;
    cut.Floats({6.0f, 0.5f, -1.25f});
    cut.Token(kTokenComma);
    cut.Integers({3});
    cut.Token(kTokenSemicolon);
    cut.Floats({1e-3f, 7.0f});
    cut.Floats({8.5f, 1.0f, 2.5f});
    cut.Integers({3, 10});
    cut.Floats({20.0f, 30.0f});
    ASSERT_TRUE(ReadNumbers(cut.File(), read, registry));
    EXPECT_EQ(read.floats, floats);
    EXPECT_EQ(read.doubles, (std::vector<double>{2.5}));
    EXPECT_EQ(read.dwords, (std::vector<int64_t>{10, 20, 30}));

    struct Broken {
        const char* what;
        std::function<void(NumbersBinary&)> write;
        const char* message;
    };
    const std::vector<Broken> broken = {
        {"a DWORD that is not whole",
            [](NumbersBinary& b) { b.Integers({1}); b.Floats({1.0f}); b.Integers({1}); b.Floats({2.0f}); b.Integers({2, 10}); b.Floats({2.5f}); },
            "expected an integer (member w of Numbers)"},
        {"a list that stops early",
            [](NumbersBinary& b) { b.Integers({3}); b.Floats({1.0f, 2.0f}); b.Token(kTokenCBrace); },
            "expected a number (member f of Numbers)"},
        {"values left over",
            [](NumbersBinary& b) { b.Integers({1}); b.Floats({1.0f}); b.Integers({1}); b.Floats({2.0f}); b.Integers({1, 10, 11}); },
            "1 values more than template Numbers holds"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.what);
        NumbersBinary file;
        b.write(file);
        Document doc;
        const Status s = ReadXFile(file.File(), doc, registry);
        ASSERT_FALSE(s);
        EXPECT_NE(s.Message().find(b.message), std::string::npos) << s.Message();
    }
}

TEST(Numbers, AFileOnDiskReadsAsItsBytesDo)
{
    const std::string text = NumbersText({"0.1", "0.2"}, {"0.3"}, {"4", "5"});
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("velmora-numbers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
    std::ofstream(path, std::ios::binary) << text;
    Document fromDisk;
    ASSERT_TRUE(ReadXFileFromPath(path.string(), fromDisk));
    NumbersRead read;
    ASSERT_TRUE(ReadNumbers(text, read));
    const MemberRef f = fromDisk.TopLevel(0).Member("f");
    ASSERT_EQ(f.Count(), 2u);
    EXPECT_EQ(*f.Real(1), read.floats[1]);
    EXPECT_EQ(*fromDisk.TopLevel(0).Member("w").Integer(1), 5);

    std::ofstream(path, std::ios::binary | std::ios::trunc);
    Document empty;
    const Status s = ReadXFileFromPath(path.string(), empty);
    EXPECT_FALSE(s);
    EXPECT_NE(s.Message().find("shorter than the 16-byte header"), std::string::npos) << s.Message();
    std::filesystem::remove(path);
}

TEST(Numbers, ALargeFileOnDiskReadsAndFailsAsItsBytesDo)
{
    // Long enough that the reader gives back the text it has passed while it reads: the values
    // and the place an error names are those of the same bytes read from memory.
    std::vector<std::string> values(1600000, "1.250000");
    for (size_t i = 0; i < values.size(); i += 9973)
        values[i] = "-7.5";
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("velmora-large-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken near the end" : "whole");
        if (broken)
            values[values.size() - 1000] = "1.25x";
        const std::string text = NumbersText(values, {"1"}, {"1"});
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Document fromDisk;
        Document fromMemory;
        const Status disk = ReadXFileFromPath(path.string(), fromDisk);
        const Status memory = ReadXFile(text, fromMemory);
        ASSERT_EQ(disk.Message(), memory.Message());
        ASSERT_EQ(static_cast<bool>(disk), !broken);
        if (broken) {
            EXPECT_NE(disk.Message().find("line 1599013, column 5: expected a number"), std::string::npos) << disk.Message();
            continue;
        }
        // The same document in the binary encoding, from disk.
        WriteOptions options;
        options.encoding = Encoding::Binary;
        std::string binary;
        ASSERT_TRUE(WriteXFile(fromMemory, options, binary));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << binary;
        Document binaryFromDisk;
        ASSERT_TRUE(ReadXFileFromPath(path.string(), binaryFromDisk));
        for (const Document* doc : {&fromDisk, &binaryFromDisk}) {
            const MemberRef f = doc->TopLevel(0).Member("f");
            ASSERT_EQ(f.Count(), values.size());
            for (size_t i = 0; i < values.size(); i += 4999)
                EXPECT_EQ(*f.Real(i), i % 9973 == 0 ? -7.5 : 1.25) << i;
        }
    }
    std::filesystem::remove(path);
}

TEST(Numbers, AFileShortenedWhileItIsReadIsAnErrorNotACrash)
{
    // Large enough to span many pages; it is cut to two pages after it was opened, so that the
    // reader comes to pages that are no longer there.
    std::vector<std::string> many(40000, "1.25");
    const std::string text = NumbersText(many, {"1"}, {"1"});
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("velmora-shortened-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
    std::ofstream(path, std::ios::binary) << text;
    MappedFile file;
    ASSERT_TRUE(file.Open(path.string()));
    std::filesystem::resize_file(path, 8192);
    Document doc;
    const Status s = file.Read([&](std::string_view bytes) { return ReadXFile(bytes, doc); });
    EXPECT_FALSE(s);
    EXPECT_TRUE(file.Shrank());

    // Through the reader of paths: the message says what happened; a whole file reads again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(ReadXFileFromPath(path.string(), doc));
    EXPECT_EQ(doc.TopLevel(0).Member("f").Count(), many.size());
    std::filesystem::remove(path);
}

TEST(Layout, MembersBeforeAndAfterArraysOfEveryKindAreFound)
{
    // Members of fixed size between arrays sized by the data, nested elements of variable size,
    // and a member sized by one that follows an array.
    const std::string text = "xof 0303txt 0032\n"
                             "template Inner {\n <5B1C9A2E-6D3F-4E8A-B7C1-0F2E4D6A8B9C>\n DWORD c;\n array WORD w[c];\n"
                             " STRING s;\n FLOAT x;\n}\n"
                             "template Outer {\n <7E2A4C6B-8D1F-4A3B-9C5E-1F3D5B7A9C2E>\n DWORD a;\n DWORD n;\n"
                             " array FLOAT v[n];\n DWORD b;\n array Inner items[b];\n Vector p;\n DWORD m;\n"
                             " array DWORD tail[m];\n}\n"
                             "Outer {\n 7; 2; 1.5, 2.5;; 2;\n 3; 10, 11, 12;; \"first\"; 0.25;,\n 0;; \"second\"; 0.5;;\n"
                             " 1.0; 2.0; 3.0;;\n 2; 40, 41;;\n}\n";
    Document doc;
    const Status s = ReadXFile(text, doc);
    ASSERT_TRUE(s) << s.Message();
    const StructRef outer = doc.TopLevel(0).Data();
    EXPECT_EQ(outer.Member("a").Integer(), 7);
    std::vector<double> v;
    ASSERT_TRUE(outer.Member("v").CopyReals(v));
    EXPECT_EQ(v, (std::vector<double>{1.5, 2.5}));
    const MemberRef items = outer.Member("items");
    ASSERT_EQ(items.Count(), 2u);
    EXPECT_EQ(items.Element(0).Member("w").Integer(2), 12);
    EXPECT_EQ(items.Element(0).Member("s").String(), "first");
    EXPECT_EQ(items.Element(0).Member("x").Real(), 0.25);
    EXPECT_EQ(items.Element(1).Member("w").Count(), 0u);
    EXPECT_EQ(items.Element(1).Member("s").String(), "second");
    EXPECT_EQ(items.Element(1).Member("x").Real(), 0.5);
    std::vector<float> p;
    ASSERT_TRUE(outer.Member("p").CopyReals(p));
    EXPECT_EQ(p, (std::vector<float>{1, 2, 3}));
    std::vector<uint32_t> tail;
    ASSERT_TRUE(outer.Member("tail").CopyUInts(tail));
    EXPECT_EQ(tail, (std::vector<uint32_t>{40, 41}));
}
