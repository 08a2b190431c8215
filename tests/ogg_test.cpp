// Ogg pages, the Vorbis comment header and the rewrite that adds comments,
// over streams made here; the rewrite of real oggenc output is in the e2e tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/ogg.h"

namespace {

using media::OggPage;
using media::PageParse;

// A file in memory; reads past a limit fail, writes past a limit are refused.
struct Memory : media::ByteSource, media::ByteSink {
  std::optional<std::string> Read(uint64_t offset, size_t size) override {
    if (offset >= failReadsAt) return std::nullopt;
    if (offset >= bytes.size()) return std::string();
    return bytes.substr(offset, std::min(size, chunk));
  }
  bool Write(std::string_view b) override {
    if (bytes.size() + b.size() > refuseWritesAt) return false;
    bytes += b;
    return true;
  }
  std::string bytes;
  uint64_t failReadsAt = ~uint64_t{0};
  size_t chunk = ~size_t{0};  // the most one read gives
  size_t refuseWritesAt = ~size_t{0};
};

std::vector<OggPage> Pages(const std::string& file) {
  std::vector<OggPage> pages;
  size_t at = 0;
  while (at < file.size()) {
    OggPage p;
    size_t used = 0;
    EXPECT_EQ(media::ParseOggPage(std::string_view(file).substr(at), p, used), PageParse::Ok) << "at " << at;
    if (!used) break;
    pages.push_back(p);
    at += used;
  }
  return pages;
}

std::vector<std::string> Packets(const std::vector<OggPage>& pages) {
  std::vector<std::string> packets(1);
  for (const OggPage& p : pages) {
    size_t at = 0;
    for (uint8_t l : p.lacing) {
      packets.back().append(p.body, at, l);
      at += l;
      if (l < 255) packets.emplace_back();
    }
  }
  packets.pop_back();
  return packets;
}

// A stream laid out as oggenc lays it out: the identification header on a
// page of its own, the comment and setup headers on the next pages, audio on
// pages after them (the last one marked last).
std::string VorbisLikeFile(const std::string& comment, std::vector<std::string> audio, uint32_t serial = 7) {
  std::string file;
  for (const OggPage& p : media::PagePackets({"\x01vorbis identification"}, serial, 0, 0, true)) file += p.Bytes();
  const auto headers = media::PagePackets({comment, "\x05vorbis setup"}, serial, 1, 0, false);
  for (const OggPage& p : headers) file += p.Bytes();
  auto pages = media::PagePackets(audio, serial, static_cast<uint32_t>(1 + headers.size()), 4410, false);
  pages.back().flags |= OggPage::kLast;
  for (const OggPage& p : pages) file += p.Bytes();
  return file;
}

std::string Comment(const std::vector<std::string>& comments) {
  return media::VorbisCommentPacket({"Xiph.Org libVorbis I 20200704", comments});
}

TEST(OggPages, PacketsOfEveryLengthLaceIntoPagesAndReadBack) {
  // Empty, one short of a segment, exactly one and two segments (which need an
  // empty segment to end), and one that spans all three pages.
  const std::vector<std::string> packets = {
      "", std::string(254, 'a'), std::string(255, 'b'), std::string(510, 'c'), std::string(140000, 'd'), "tail"};
  const auto pages = media::PagePackets(packets, 42, 5, 1000, true);
  ASSERT_EQ(pages.size(), 3u);
  std::string file;
  for (const OggPage& p : pages) file += p.Bytes();
  const auto read = Pages(file);
  ASSERT_EQ(read.size(), pages.size());
  EXPECT_EQ(Packets(read), packets);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].serial, 42u);
    EXPECT_EQ(read[i].sequence, 5 + i);
    EXPECT_LE(read[i].lacing.size(), 255u);
    EXPECT_EQ(bool(read[i].flags & OggPage::kFirst), i == 0);
    // A page continues a packet exactly when the one before ended inside it.
    EXPECT_EQ(bool(read[i].flags & OggPage::kContinued), i > 0 && !read[i - 1].EndsPacket());
    bool ends = false;
    for (uint8_t l : read[i].lacing) ends = ends || l < 255;
    EXPECT_EQ(read[i].granule, ends ? 1000u : ~uint64_t{0});
  }
}

TEST(OggPages, DamagedOrCutPagesAreToldApart) {
  const std::string page = media::PagePackets({"some packet"}, 1, 0, 0, true)[0].Bytes();
  OggPage p;
  size_t used = 0, needed = 0;
  struct Case {
    const char* what;
    std::string bytes;
    PageParse expected;
  } cases[] = {
      {"whole", page, PageParse::Ok},
      {"cut in the header", page.substr(0, 20), PageParse::NeedMore},
      {"cut in the body", page.substr(0, page.size() - 1), PageParse::NeedMore},
      {"the start of the magic", "Og", PageParse::NeedMore},
      {"a wrong CRC", page.substr(0, 22) + "\x01\x02\x03\x04" + page.substr(26), PageParse::Bad},
      {"a changed body", page.substr(0, page.size() - 1) + "!", PageParse::Bad},
      {"not a page", "RIFF....WAVE", PageParse::Bad},
      {"another version", page.substr(0, 4) + "\x01" + page.substr(5), PageParse::Bad},
  };
  for (const auto& c : cases) EXPECT_EQ(media::ParseOggPage(c.bytes, p, used, &needed), c.expected) << c.what;
  EXPECT_EQ(media::ParseOggPage(page.substr(0, page.size() - 1), p, used, &needed), PageParse::NeedMore);
  EXPECT_EQ(needed, page.size()) << "a cut body says how much the page takes";
}

TEST(OggComments, Base64AndPictureBlocks) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& v : vectors) EXPECT_EQ(media::Base64(v.first), v.second) << v.first;

  media::Picture p;
  p.type = 3;
  p.mime = "image/png";
  p.description = "表紙";
  p.width = 300;
  p.height = 200;
  p.depth = 24;
  p.data = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, '\0');
  const std::string block = media::PictureBlock(p);
  EXPECT_EQ(block.substr(0, 8), std::string("\0\0\0\x03\0\0\0\x09", 8)) << "big-endian type, then the MIME length";
  const auto back = media::ParsePictureBlock(block);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mime, p.mime);
  EXPECT_EQ(back->description, p.description);
  EXPECT_EQ(back->width, 300u);
  EXPECT_EQ(back->data, p.data);
  EXPECT_FALSE(media::ParsePictureBlock(block.substr(0, block.size() - 1)));
}

TEST(OggComments, TheCommentHeaderReadsBackAndRefusesWhatIsNotOne) {
  const media::VorbisComments c{"vendor", {"TITLE=曲", "ARTIST=", "=odd"}};
  const auto back = media::ParseVorbisComments(media::VorbisCommentPacket(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->vendor, "vendor");
  EXPECT_EQ(back->comments, c.comments);
  const std::string good = media::VorbisCommentPacket(c);
  // No framing bit, another header's type, a vendor or a count longer than the packet.
  for (const std::string& bad : {good.substr(0, good.size() - 1), std::string("\x01") + good.substr(1),
                                 good.substr(0, 7) + "\xff\xff\xff\x7f" + good.substr(11),
                                 good.substr(0, 17) + "\xff\xff\xff\x7f" + good.substr(21)})
    EXPECT_FALSE(media::ParseVorbisComments(bad));
}

TEST(OggRewrite, CommentsAreAddedAndEveryAudioPacketGoesOverAsItWas) {
  // Audio packets of assorted sizes, so that some pages hold several and one spans two.
  std::vector<std::string> audio;
  for (int i = 0; i < 40; ++i)
    audio.push_back(std::string(static_cast<size_t>(37 + i * 97), static_cast<char>('A' + i % 26)));
  audio.push_back(std::string(70000, 'z'));
  Memory in;
  in.bytes = VorbisLikeFile(Comment({"TITLE=a"}), audio);
  const auto before = Pages(in.bytes);
  // A comment of 200 kB (a cover picture) needs several pages of its own.
  const std::vector<std::string> added = {"ALBUMARTIST=誰か", "METADATA_BLOCK_PICTURE=" + std::string(200000, 'Q')};
  Memory out;
  ASSERT_EQ(media::AddVorbisComments(in, out, added), media::Rewrite::Done);

  const auto after = Pages(out.bytes);
  const auto packets = Packets(after);
  ASSERT_EQ(packets.size(), 3 + audio.size());
  EXPECT_EQ(packets[0], "\x01vorbis identification");
  const auto comments = media::ParseVorbisComments(packets[1]);
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->vendor, "Xiph.Org libVorbis I 20200704");
  EXPECT_EQ(comments->comments, (std::vector<std::string>{"TITLE=a", added[0], added[1]}));
  EXPECT_EQ(packets[2], "\x05vorbis setup");
  EXPECT_EQ(std::vector<std::string>(packets.begin() + 3, packets.end()), audio);
  // Numbered without a gap, one stream, its first and last pages marked; the
  // audio pages keep their lacing, bodies, granules and flags.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].sequence, i);
  EXPECT_EQ(after.front().flags & OggPage::kFirst, OggPage::kFirst);
  const size_t audioPages = 3;
  ASSERT_GE(before.size(), audioPages);
  for (size_t k = 1; k <= audioPages; ++k) {
    const OggPage& a = before[before.size() - k];
    const OggPage& b = after[after.size() - k];
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(a.lacing, b.lacing);
    EXPECT_EQ(a.granule, b.granule);
    EXPECT_EQ(a.flags, b.flags);
  }
}

TEST(OggRewrite, WhatIsNotOneWholeVorbisStreamIsLeftAlone) {
  const std::string file = VorbisLikeFile(Comment({}), {"audio"});
  // The setup header and the first audio packet on one page.
  std::string shared;
  for (const OggPage& p : media::PagePackets({"\x01vorbis identification"}, 7, 0, 0, true)) shared += p.Bytes();
  for (const OggPage& p : media::PagePackets({Comment({}), "\x05vorbis setup", "audio"}, 7, 1, 0, false))
    shared += p.Bytes();
  struct Case {
    const char* what;
    std::string bytes;
    media::Rewrite expected;
  } cases[] = {
      {"empty", "", media::Rewrite::NotOurs},
      {"a WAV", "RIFF\x10\0\0\0WAVEfmt ", media::Rewrite::NotOurs},
      {"audio on the setup's page", shared, media::Rewrite::NotOurs},
      {"headers cut short", file.substr(0, 40), media::Rewrite::NotOurs},
      {"a last page cut short", file.substr(0, file.size() - 3), media::Rewrite::Failed},
      {"junk after the last page", file + "junk", media::Rewrite::Failed},
  };
  for (const auto& c : cases) {
    Memory in, out;
    in.bytes = c.bytes;
    EXPECT_EQ(media::AddVorbisComments(in, out, {"A=b"}), c.expected) << c.what;
    if (c.expected == media::Rewrite::NotOurs) {
      EXPECT_EQ(out.bytes, "") << c.what;
    }
  }
  // Reads and writes that fail part way.
  Memory in, out;
  in.bytes = file;
  in.chunk = 50;
  in.failReadsAt = file.size() - 10;
  EXPECT_EQ(media::AddVorbisComments(in, out, {"A=b"}), media::Rewrite::Failed);
  Memory in2, full;
  in2.bytes = file;
  full.refuseWritesAt = 100;
  EXPECT_EQ(media::AddVorbisComments(in2, full, {"A=b"}), media::Rewrite::Failed);
}

}  // namespace
