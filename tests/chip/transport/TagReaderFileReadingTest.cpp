/*
 * Checks how TagReader reads a whole file: a SELECT, then a 4-byte READ BINARY at offset 0 whose
 * TLV header fixes the file length, then chunked reads from just past the header, with a progress
 * percentage reported before each chunk. Helpers build a fixed file image and script the tag's
 * answers from it. FileChip instead answers any offset from a real image, so the tests can follow
 * the reader past offset 32767, where it switches to the odd READ BINARY instruction. Other tests
 * cover short and surplus answers, error statuses, headers that cannot be decoded, and the limits
 * on chunk size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chip/base/DataGroupId.h"
#include "tests/chip/transport/TransportTestSupport.h"

// File reading: header, chunks, chunk size and progress.
namespace Quellora {
namespace {

using platform::CommandApdu;
using transporttest::hex;
using transporttest::ScriptedReader;
using Kind = ZUDIvevaravIrarazError::Kind;

// A file of one TLV object: `header` then filler bytes up to `size`.
Bytes fileImage(const Bytes& header, size_t size) {
  // The filler byte at index i is the low byte of i*31+7, so a chunk taken from the wrong offset
  // shows up as a mismatch when the whole image is compared.
  Bytes file = header;
  while (file.size() < size) file.push_back(static_cast<uint8_t>(file.size() * 31 + 7));
  return file;
}

// The range is clipped at the end of the file, so a last request larger than what remains gets
// only the remaining bytes, with status 90 00.
ResponseAPDU slice(const Bytes& file, size_t from, size_t count) {
  const size_t end = std::min(file.size(), from + count);
  return {Bytes(file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(end)), 0x90, 0x00};
}

// READ BINARY at `offset` asking for `le` bytes (256 is written 00).
Bytes readBinary(size_t offset, size_t le) {
  // The offset's high byte goes in P1 and its low byte in P2; casting le to 8 bits turns 256 into
  // 00.
  return {0x00, 0xB0, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset), static_cast<uint8_t>(le)};
}

// One expected READ BINARY: the offset it must start at and the Le it must carry.
struct Read {
  size_t offset;
  size_t le;
};

// SELECT, the header read, then `reads`, each answered from `file`.
void scriptFile(ScriptedReader& scripted, const Bytes& fileId, const Bytes& file, const std::vector<Read>& reads) {
  // The SELECT uses P1 02 and P2 0C and takes the first two bytes of fileId. The header read
  // always gets the first 4 bytes of the image.
  scripted.tag->expect(Bytes{0x00, 0xA4, 0x02, 0x0C, 0x02, fileId[0], fileId[1]}, {{}, 0x90, 0x00});
  scripted.tag->expect(hex("00B0000004"), slice(file, 0, 4));
  for (const Read& read : reads) {
    scripted.tag->expect(readBinary(read.offset, read.le), slice(file, read.offset, read.le));
  }
}

// The SOD image is 1568 bytes with a 4-byte header. Progress is offset*100/1568, truncated, taken
// before each read: offset 164 gives 10 and 1444 gives 92, so 100 never appears. With chunks of
// 160, the last read asks only for the 124 bytes left. With 256, the last read still asks for 256
// (written 00) even though only 28 remain.
TEST(TagReaderFileReadingTest, ReadsInChunksWithProgress) {
  const Bytes sod = fileImage(hex("7782061C"), 4 + 1564);
  struct Row {
    const char* what;
    int64_t chunk;
    std::vector<Read> reads;
    std::vector<int> progress;
  } rows[] = {
      {"chunks of 160",
       160,
       {{0x004, 160}, {0x0A4, 160}, {0x144, 160}, {0x1E4, 160}, {0x284, 160}, {0x324, 160}, {0x3C4, 160},
        {0x464, 160}, {0x504, 160}, {0x5A4, 124}},
       {0, 10, 20, 30, 41, 51, 61, 71, 81, 92}},
      {"chunks of 256: the last one is not cut",
       256,
       {{0x004, 256}, {0x104, 256}, {0x204, 256}, {0x304, 256}, {0x404, 256}, {0x504, 256}, {0x604, 256}},
       {0, 16, 32, 49, 65, 81, 98}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    scriptFile(scripted, hex("011D"), sod, row.reads);
    std::vector<int> progress;
    scripted.reader.setProgress([&](int percent) { progress.push_back(percent); });
    scripted.reader.overrideDataAmountToRead(row.chunk);
    EXPECT_EQ(scripted.reader.readDataGroup(DataGroupId::SOD), sod);
    EXPECT_EQ(progress, row.progress);
    EXPECT_EQ(scripted.tag->remaining(), 0u);
  }
}

// COM's header 60 14 takes two bytes, so the whole 20-byte body fits in one read at offset 2. The
// single progress report is 2*100/22 = 9.
TEST(TagReaderFileReadingTest, SmallFileTakesOneRead) {
  ScriptedReader scripted;
  const Bytes com = fileImage(hex("60145F01"), 22);
  scriptFile(scripted, hex("011E"), com, {{2, 20}});
  std::vector<int> progress;
  scripted.reader.setProgress([&](int percent) { progress.push_back(percent); });
  Bytes file = scripted.reader.readDataGroup(DataGroupId::COM);
  EXPECT_EQ(file, com);
  EXPECT_EQ(file.size(), 22u);
  EXPECT_EQ(progress, std::vector<int>{9});
  EXPECT_EQ(scripted.tag->remaining(), 0u);
}

// DG1's header 61 5B means 91 content bytes after a 2-byte header, so the first read asks 91 bytes
// at offset 2.
TEST(TagReaderFileReadingTest, ShortAndLongChunkAnswers) {
  const Bytes dg1 = fileImage(hex("615B5F1F"), 2 + 0x5B);
  {
    SCOPED_TRACE("a short chunk is followed by a read just after it");
    ScriptedReader scripted;
    scriptFile(scripted, hex("0101"), dg1, {});
    // The chip answers only 40 of the 91 bytes asked. The reader then asks at offset 42 for the
    // remaining 51.
    scripted.tag->expect(readBinary(2, 0x5B), slice(dg1, 2, 40));
    scripted.tag->expect(readBinary(42, 0x5B - 40), slice(dg1, 42, 0x5B - 40));
    EXPECT_EQ(scripted.reader.readDataGroup(DataGroupId::DG1), dg1);
  }
  {
    SCOPED_TRACE("surplus bytes stay at the end");
    ScriptedReader scripted;
    scriptFile(scripted, hex("0101"), dg1, {});
    // Two bytes beyond the asked length are kept and appended to the result; they are not dropped
    // or treated as an error.
    ResponseAPDU more = slice(dg1, 2, 0x5B);
    more.data.insert(more.data.end(), {0xEE, 0xFF});
    scripted.tag->expect(readBinary(2, 0x5B), more);
    Bytes expected = dg1;
    expected.insert(expected.end(), {0xEE, 0xFF});
    EXPECT_EQ(scripted.reader.readDataGroup(DataGroupId::DG1), expected);
  }
}

TEST(TagReaderFileReadingTest, FailuresEndTheRead) {
  // The SOD here is 260 bytes. The first 160-byte read succeeds, and then the read of the
  // remaining 96 at offset 164 fails.
  const Bytes sod = fileImage(hex("77820100"), 4 + 256);
  {
    SCOPED_TRACE("a failing chunk");
    ScriptedReader scripted;
    scriptFile(scripted, hex("011D"), sod, {{4, 160}});
    // Status 69 82 ends the read with an error whose text names that status.
    scripted.tag->expect(readBinary(164, 96), {{}, 0x69, 0x82});
    try {
      scripted.reader.readDataGroup(DataGroupId::SOD);
      ADD_FAILURE() << "no error";
    } catch (const ZUDIvevaravIrarazError& error) {
      EXPECT_EQ(error.text(), "Security status not satisfied");
    }
  }
  {
    SCOPED_TRACE("a missing file");
    ScriptedReader scripted;
    // A failing SELECT stops the read after that one command.
    scripted.expect("00A4020C020101", "6A82");
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.readDataGroup(DataGroupId::DG1); }), Kind::ResponseError);
    EXPECT_EQ(scripted.tag->received().size(), 1u);
  }
}

// This 276-byte file leaves 16 bytes after the first 256-byte read, but the reader still asks for
// 256 at offset 260. Answered with 62 82 and no data, that is a ResponseError. Answered with the
// 16 bytes and 90 00, the file is read whole.
TEST(TagReaderFileReadingTest, LastChunkOf256AnsweredWithEndOfFile) {
  const Bytes file = fileImage(hex("77820110"), 4 + 0x110);
  ScriptedReader scripted;
  scriptFile(scripted, hex("011D"), file, {{4, 256}});
  scripted.tag->expect(readBinary(260, 256), {{}, 0x62, 0x82});
  scripted.reader.overrideDataAmountToRead(256);
  try {
    scripted.reader.readDataGroup(DataGroupId::SOD);
    ADD_FAILURE() << "no error";
  } catch (const ZUDIvevaravIrarazError& error) {
    EXPECT_EQ(error.kind(), Kind::ResponseError);
    EXPECT_EQ(error.text(), "End of file/record reached before reading Le bytes");
  }

  ScriptedReader shorter;
  scriptFile(shorter, hex("011D"), file, {{4, 256}, {260, 256}});
  shorter.reader.overrideDataAmountToRead(256);
  EXPECT_EQ(shorter.reader.readDataGroup(DataGroupId::SOD), file);
}

// A 90 00 reply with no data at offset 2 raises UnexpectedError instead of another request.
// Exactly three commands are sent: the SELECT, the header read and that read.
TEST(TagReaderFileReadingTest, EmptyChunkAnswerEndsTheRead) {
  ScriptedReader scripted;
  const Bytes com = fileImage(hex("60145F01"), 22);
  scriptFile(scripted, hex("011E"), com, {});
  scripted.tag->expect(readBinary(2, 20), {{}, 0x90, 0x00});
  EXPECT_EQ(chipErrorOf([&] { scripted.reader.readDataGroup(DataGroupId::COM); }), Kind::UnexpectedError);
  EXPECT_EQ(scripted.tag->received().size(), 3u);
}

// Each of these header answers fails with CannotDecodeASN1Length right after the header read, and
// no further command is sent.
TEST(TagReaderFileReadingTest, HeadersThatCannotBeDecoded) {
  for (const char* header : {"", "60", "6080", "608201", "6083000001"}) {
    SCOPED_TRACE(header);
    ScriptedReader scripted;
    scripted.expect("00A4020C02011E", "9000");
    scripted.expect("00B0000004", std::string(header) + "9000");
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.readDataGroup(DataGroupId::COM); }), Kind::CannotDecodeASN1Length);
    EXPECT_EQ(scripted.tag->remaining(), 0u);
  }
}

// An Unknown data group is refused before any command is sent. The default chunk is 160.
// reduceDataReadingAmount lowers larger values to 160 and leaves 160 and smaller values alone.
// overrideDataAmountToRead accepts 65536 but refuses 65537, 0 and -1 with InvalidDataPassed,
// keeping the earlier 200.
TEST(TagReaderFileReadingTest, DataGroupsAndChunkSize) {
  ScriptedReader scripted;
  EXPECT_EQ(chipErrorOf([&] { scripted.reader.readDataGroup(DataGroupId::Unknown); }), Kind::UnsupportedDataGroup);
  EXPECT_TRUE(scripted.tag->received().empty());

  EXPECT_EQ(scripted.reader.maxDataLengthToRead(), 160);
  struct Row {
    int64_t before;
    int64_t after;
  } rows[] = {{256, 160}, {160, 160}, {100, 100}, {1, 1}, {65536, 160}};
  for (const Row& row : rows) {
    scripted.reader.overrideDataAmountToRead(row.before);
    scripted.reader.reduceDataReadingAmount();
    EXPECT_EQ(scripted.reader.maxDataLengthToRead(), row.after) << row.before;
  }
  scripted.reader.overrideDataAmountToRead(200);
  for (int64_t refused : {0, -1, 65537}) {
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.overrideDataAmountToRead(refused); }), Kind::InvalidDataPassed);
    EXPECT_EQ(scripted.reader.maxDataLengthToRead(), 200);
  }
}

// A chip holding one file: answers SELECT, READ BINARY with the offset in
// P1-P2 (below 32768) and READ BINARY with the odd instruction (offset in
// DO'54', data in DO'53').
class FileChip : public platform::Iso7816Tag {
 public:
  explicit FileChip(Bytes file) : file_(std::move(file)) {}

  // Every command is recorded first, and SELECT always succeeds. Any instruction other than A4 or
  // B0 gets 6D 00, unless it is B1 with P1-P2 00 00 and a single DO'54' whose length byte matches
  // the rest of the data.
  ResponseAPDU sendCommand(const CommandApdu& apdu) override {
    commands.push_back(apdu);
    if (apdu.instructionCode() == 0xA4) return {{}, 0x90, 0x00};
    const size_t le = static_cast<size_t>(apdu.expectedResponseLength());
    if (apdu.instructionCode() == 0xB0) {
      if (apdu.p1Parameter() & 0x80) return {{}, 0x6A, 0x86};  // a short EF identifier, not an offset
      return chunk((size_t{apdu.p1Parameter()} << 8) | apdu.p2Parameter(), le);
    }
    const Bytes& data = apdu.data();
    if (apdu.instructionCode() != 0xB1 || apdu.p1Parameter() != 0 || apdu.p2Parameter() != 0 || data.size() < 3 ||
        data[0] != 0x54 || data[1] != data.size() - 2) {
      return {{}, 0x6D, 0x00};
    }
    size_t offset = 0;
    // The DO'54' value bytes form a big-endian offset of any length, so three-byte offsets past
    // 65535 can be read.
    for (size_t i = 2; i < data.size(); ++i) offset = (offset << 8) | data[i];
    // DO'53' with as many bytes as fit Le together with its tag and length.
    const size_t headerSize = le >= 4 + 256 ? 4 : (le >= 3 + 128 ? 3 : 2);
    // An Le too small to leave room for any data after the tag and length gets a wrong-length
    // status.
    if (le <= headerSize) return {{}, 0x67, 0x00};
    ResponseAPDU part = chunk(offset, le - headerSize);
    const size_t n = part.data.size();
    Bytes object{0x53};
    // The length form follows the actual size n, which can be smaller than asked near the end of
    // the file.
    if (n >= 256) {
      object.insert(object.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    } else if (n >= 128) {
      object.insert(object.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
      object.push_back(static_cast<uint8_t>(n));
    }
    object.insert(object.end(), part.data.begin(), part.data.end());
    return {object, 0x90, 0x00};
  }

  // Every APDU received, in order, so tests can inspect the reader's choice of instruction and
  // offsets afterwards.
  std::vector<CommandApdu> commands;

 private:
  ResponseAPDU chunk(size_t offset, size_t count) const {
    // An offset at or past the end gets 6B 00 rather than an empty slice.
    if (offset >= file_.size()) return {{}, 0x6B, 0x00};
    return slice(file_, offset, count);
  }

  Bytes file_;
};

// Every image here reaches past 32 KiB. The recorded commands must show each B0 read starting
// below 0x8000, each B1 read at or above it, and at least one B1 sent. Progress must never go down
// and must stay under 100. The last row's 65539-byte file needs offsets above 65535, which take a
// three-byte DO'54' value.
TEST(TagReaderFileReadingTest, FilesBeyond32KiBUseTheOddInstruction) {
  struct Row {
    const char* what;
    Bytes header;
    size_t size;
    int64_t chunk;
  } rows[] = {
      {"40 KiB in chunks of 160", hex("7782A000"), 4 + 40960, 160},
      {"40 KiB in chunks of 256", hex("7782A000"), 4 + 40960, 256},
      {"the largest file, past offset 65535", hex("7782FFFF"), 4 + 65535, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes image = fileImage(row.header, row.size);
    auto chip = std::make_shared<FileChip>(image);
    // The TagReader sits directly on FileChip rather than on a ScriptedReader, so any offset the
    // reader picks gets answered.
    TagReader reader(chip);
    reader.overrideDataAmountToRead(row.chunk);
    std::vector<int> progress;
    reader.setProgress([&](int percent) { progress.push_back(percent); });
    EXPECT_EQ(reader.readDataGroup(DataGroupId::DG2), image);

    size_t odd = 0;
    size_t offset = 0;
    for (const CommandApdu& command : chip->commands) {
      if (command.instructionCode() == 0xB0) {
        offset = (size_t{command.p1Parameter()} << 8) | command.p2Parameter();
        EXPECT_LT(offset, 0x8000u);
      } else if (command.instructionCode() == 0xB1) {
        ++odd;
        offset = 0;
        for (size_t i = 2; i < command.data().size(); ++i) offset = (offset << 8) | command.data()[i];
        EXPECT_GE(offset, 0x8000u);
      }
    }
    EXPECT_GT(odd, 0u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.back(), 100);
  }
}

TEST(TagReaderFileReadingTest, FirstOddInstructionReadIsWellFormed) {
  // Chunks of 160 from offset 4 reach 32804 (80 24) after 205 reads.
  auto chip = std::make_shared<FileChip>(fileImage(hex("7782A000"), 4 + 40960));
  TagReader reader(chip);
  reader.readDataGroup(DataGroupId::DG2);
  auto first = std::find_if(chip->commands.begin(), chip->commands.end(),
                            [](const CommandApdu& c) { return c.instructionCode() == 0xB1; });
  ASSERT_NE(first, chip->commands.end());
  // Lc 04 carries 54 02 80 24, the offset 32804. Le A3 is 163: the default 160 bytes plus 3 for
  // tag 53 and its two-byte length 81 A0.
  EXPECT_EQ(first->bytes(), hex("00B100000454028024A3"));
  // The read just before it is B0 at 7F84 (32644) for A0 (160) bytes, the last start offset below
  // 32768.
  EXPECT_EQ((first - 1)->bytes(), hex("00B07F84A0"));
}

}  // namespace
}  // namespace Quellora
