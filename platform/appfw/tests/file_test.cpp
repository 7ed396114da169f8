// Files: binary files, text files with CR LF on a real file, memory files, status and errors.
#include <gtest/gtest.h>

#include "data_testutil.h"

#include <pftest.h>

#include <string>

#include "appfw/file.h"

namespace {

TEST(FileTest, WritesReadsSeeksAndReportsStatus) {
  pftest::TempDir dir;
  CString path = dir.win("data.bin").c_str();
  {
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    f.Write("0123456789", 10);
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.Seek(4, CFile::begin), 4);
    f.Write("xy", 2);
    EXPECT_EQ(f.GetPosition(), 6u);
    EXPECT_STREQ(f.GetFileName(), "data.bin");
    EXPECT_STREQ(f.GetFileTitle(), "data");
    f.Close();
  }
  EXPECT_EQ(dir.read("data.bin"), "0123xy6789");

  CFile f;
  ASSERT_TRUE(f.Open(path, CFile::modeReadWrite));
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 10u);  // a short read at the end
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.SeekToEnd(), 10u);
  f.SetLength(3);
  EXPECT_EQ(f.GetLength(), 3u);

  CFileStatus st;
  ASSERT_TRUE(f.GetStatus(st));
  EXPECT_EQ(st.m_size, 3);
  // Times are seconds since 1970 and close to now.
  time_t now = CTime::GetCurrentTime().GetTime();
  EXPECT_LE(llabs((long long)(st.m_mtime.GetTime() - now)), 120LL);
  f.Close();

  CFileStatus byName;
  ASSERT_TRUE(CFile::GetStatus(path, byName));
  EXPECT_EQ(byName.m_size, 3);
  EXPECT_EQ(byName.m_mtime, st.m_mtime);
  EXPECT_EQ(CString(byName.m_szFullName).CompareNoCase(path), 0);
  // Setting the time and read-only attribute through the status.
  byName.m_mtime = CTime(2001, 2, 3, 4, 5, 6);
  byName.m_attribute = CFile::readOnly;
  CFile::SetStatus(path, byName);
  CFileStatus again;
  ASSERT_TRUE(CFile::GetStatus(path, again));
  EXPECT_EQ(again.m_mtime, CTime(2001, 2, 3, 4, 5, 6));
  EXPECT_TRUE(again.m_attribute & CFile::readOnly);
  EXPECT_FALSE(CFile::GetStatus(dir.win("none.bin").c_str(), again));
}

TEST(FileTest, FailuresThrowWithTheCauseAndName) {
  pftest::TempDir dir;
  CString missing = dir.win("missing.txt").c_str();
  CFileException error;
  CFile f;
  EXPECT_FALSE(f.Open(missing, CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);

  int cause = -1;
  CString name;
  try {
    CFile thrown(missing, CFile::modeRead);
  } catch (CFileException* e) {
    cause = e->m_cause;
    name = e->m_strFileName;
    e->Delete();
  }
  EXPECT_EQ(cause, CFileException::fileNotFound);
  EXPECT_EQ(name.CompareNoCase(missing), 0);

  cause = -1;
  try {
    CFile::Remove(missing);
  } catch (CFileException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CFileException::fileNotFound);

  cause = -1;
  try {
    CFile badPath(dir.win("no\\such\\folder\\x.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
  } catch (CFileException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CFileException::badPath);

  dir.write("old.txt", "x");
  CFile::Rename(dir.win("old.txt").c_str(), dir.win("new.txt").c_str());
  EXPECT_TRUE(dir.exists("new.txt"));
  EXPECT_FALSE(dir.exists("old.txt"));
}

TEST(StdioFileTest, TextModeWritesAndReadsCrLf) {
  pftest::TempDir dir;
  CString path = dir.win("lines.txt").c_str();
  {
    CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    f.WriteString("first line\n");
    f.WriteString("second");
    f.WriteString(" half\n\nlast without end");
    f.Close();
  }
  EXPECT_EQ(dir.read("lines.txt"), "first line\r\nsecond half\r\n\r\nlast without end");

  // Reading: CR LF, a lone LF and a lone CR (kept as text) in one file.
  dir.write("mixed.txt", std::string("a\r\nb\nc\rd\r\n\r\nlong ") + std::string(5000, 'x') + "\r\n");
  CStdioFile in(dir.win("mixed.txt").c_str(), CFile::modeRead | CFile::typeText);
  CString line;
  std::string got;
  int count = 0;
  while (in.ReadString(line)) {
    got += std::string((LPCTSTR)line).substr(0, 8) + "|";
    ++count;
  }
  EXPECT_EQ(count, 5);
  EXPECT_EQ(got, "a|b|c\rd||long xxx|");

  // The buffer form keeps the LF, as the C library's line reading does.
  in.SeekToBegin();
  char buf[64];
  ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "a\n");
  // Cut lines continue in the next call.
  ASSERT_NE(in.ReadString(buf, 2), nullptr);
  EXPECT_STREQ(buf, "b");
  ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "\n");
  in.Close();

  // Binary mode passes every byte as it is, both ways.
  {
    CStdioFile bin(dir.win("bin.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    bin.WriteString("x\ny\r\n");
  }  // closed by the destructor, the buffer written
  EXPECT_EQ(dir.read("bin.txt"), "x\ny\r\n");
  CStdioFile bin(dir.win("bin.txt").c_str(), CFile::modeRead | CFile::typeBinary);
  ASSERT_TRUE(bin.ReadString(line));
  EXPECT_STREQ(line, "x");
  ASSERT_TRUE(bin.ReadString(line));
  EXPECT_STREQ(line, "y");  // a CR LF ends a line in either mode
  EXPECT_FALSE(bin.ReadString(line));
}

TEST(StdioFileTest, PositionsFollowTheCallerAcrossTheBuffer) {
  pftest::TempDir dir;
  CString path = dir.win("pos.txt").c_str();
  CStdioFile f(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeText);
  f.WriteString("ab\ncd\n");
  EXPECT_EQ(f.GetPosition(), 8u);  // two CR LF pairs
  EXPECT_EQ(f.GetLength(), 8u);
  f.SeekToBegin();
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(f.GetPosition(), 4u);
  f.WriteString("XY\n");  // over the second line
  f.Close();
  EXPECT_EQ(dir.read("pos.txt"), "ab\r\nXY\r\n");
}

TEST(MemFileTest, GrowsInStepsAndReadsBack) {
  CMemFile mem(100);
  EXPECT_EQ(mem.GetLength(), 0u);
  std::string data(250, 'q');
  mem.Write(data.data(), (UINT)data.size());
  EXPECT_EQ(mem.GetLength(), 250u);
  EXPECT_EQ(mem.GetPosition(), 250u);
  mem.Seek(300, CFile::begin);
  mem.Write("z", 1);  // the gap reads as zeros
  EXPECT_EQ(mem.GetLength(), 301u);
  mem.SeekToBegin();
  std::string back(400, '\0');
  EXPECT_EQ(mem.Read(&back[0], 400), 301u);
  EXPECT_EQ(back.substr(0, 250), data);
  EXPECT_EQ(back[260], '\0');
  EXPECT_EQ(back[300], 'z');
  mem.SetLength(10);
  EXPECT_EQ(mem.GetLength(), 10u);
  EXPECT_TRUE(DataTestThrows<CFileException>([&] { mem.Seek(-1, CFile::begin); }));
  DWORD len = mem.GetLength();
  BYTE* owned = mem.Detach();
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(len, 10u);
  free(owned);

  // A fixed buffer holds its data and cannot grow.
  BYTE fixed[4] = {'a', 'b', 'c', 'd'};
  CMemFile over(fixed, sizeof fixed);
  char two[2];
  EXPECT_EQ(over.Read(two, 2), 2u);
  EXPECT_EQ(two[1], 'b');
  bool threw = false;
  try {
    over.Write("12345", 5);
  } catch (CMemoryException* e) {
    threw = true;
    e->Delete();
  }
  EXPECT_TRUE(threw);
}

}  // namespace
