// A real browser document with its database in a temporary folder of its own, the application
// object around it, and what the tests of the project and class commands read back: the files'
// parse states, the message window's lines, the project entries.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "brdocobj.h"
#include "brlist.h"
#include "errorman.h"
#include "optset.h"
#include "pfi/uidriver.h"
#include "projcmds.h"
#include "srcindex.h"

namespace brdocfixture {

namespace dfs = std::filesystem;
namespace ui = pf::uidriver;

inline std::string WinPath(const dfs::path& host) {
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "C:" + s;
}

// A class with enough lines that the parser yields to the message pump while it reads it.
inline std::string ClassText(const std::string& name) {
  std::string text = "class " + name + " {\n public:\n";
  for (int i = 0; i < 40; ++i) text += "  int m" + std::to_string(i) + ";\n";
  return text + "};\n";
}

class BrowserDocument : public testing::Test {
 protected:
  void SetUp() override {
    temp = dfs::temp_directory_path() / ("quill-brdoc-" + std::to_string(GetCurrentProcessId()));
    dfs::remove_all(temp);
    dfs::create_directories(temp);
    dfs::current_path(temp);
    cFileSpec::SetBaseDirectory(cFilePath(WinPath(temp).c_str()));
    SetEnvironmentVariableA("TMP", WinPath(temp).c_str());
    app = new cBrowserAppObject(false);
    doc = new cBrowserDocObject;
    ASSERT_EQ(doc->SourceIndex()->ReadDatabase(WinPath(temp / "p.bro").c_str(), 1), kQuillOk);
    void* out = nullptr;
    ASSERT_EQ(doc->QueryInterface(kIidBrowserParse, &out), kQuillOk);
    project = static_cast<iProjectCommands*>(static_cast<iBrowserParse*>(out));
    project->Release();  // the document owns it
    host = static_cast<iHostServices*>(static_cast<iUnknown*>(GetAppInterface(kIidHostServices)));
    messages = static_cast<iMessages*>(static_cast<iUnknown*>(GetAppInterface(kIidMessages)));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(messages, nullptr);
  }
  void TearDown() override {
    if (host) host->Release();
    if (messages) messages->Release();
    delete doc;
    delete app;
    SetEnvironmentVariableA("TMP", nullptr);
    ui::Pump();
    std::error_code ignored;
    dfs::current_path(dfs::temp_directory_path(), ignored);
    dfs::remove_all(temp, ignored);
  }
  cBrFileData* Add(const std::string& name, const std::string& text) {
    std::ofstream(temp / name) << text;
    return doc->SourceIndex()->Dictionary().AddFile(cStr(WinPath(temp / name).c_str()), 0);
  }
  // The file changes on disk later than its parse (time stamps have two seconds' resolution).
  void Touch(const std::string& name) {
    dfs::last_write_time(temp / name, dfs::last_write_time(temp / name) + std::chrono::seconds(6));
  }
  bool Parsed(const std::string& name) {
    cBrFileData* f = doc->SourceIndex()->Dictionary().FindFile(WinPath(temp / name).c_str());
    if (!f) return false;
    doc->SourceIndex()->Dictionary().CheckStamp(f);
    return f->status == kBrFileCurrent;
  }
  // The message window's lines since the last call.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (uint32_t i = seen; i < messages->GetCount(); ++i) {
      sMessageEntry e;
      if (messages->GetEntry(i, &e, 0) == kQuillOk) out.push_back(e.text.GetText());
    }
    seen = messages->GetCount();
    return out;
  }
  iProjectEntry* Entry(const std::string& name) {
    iSrcFileList* files = nullptr;
    EXPECT_EQ(doc->SourceIndex()->GetFileSet(&files), 0u);
    iProjectEntry* entry = nullptr;
    if (files) {
      files->FindFile(cFileSpec(cFileSpec::kFile, WinPath(temp / name).c_str()), &entry);
      files->Release();
    }
    return entry;
  }
  // Each call names another include directory.
  void ChangeSettings() {
    void* out = nullptr;
    ASSERT_EQ(doc->QueryInterface(kIidParserOptions, &out), kQuillOk);
    static_cast<iParserOptions*>(out)->SetIncludePath(("C:\\include" + std::to_string(++changes)).c_str(), 1);
    static_cast<iParserOptions*>(out)->Release();
  }

  dfs::path temp;
  cBrowserAppObject* app = nullptr;
  cBrowserDocObject* doc = nullptr;
  iProjectCommands* project = nullptr;
  iHostServices* host = nullptr;
  iMessages* messages = nullptr;
  uint32_t seen = 0;
  int changes = 0;
};

}  // namespace brdocfixture
