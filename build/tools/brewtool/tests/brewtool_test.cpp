// The Java compiler adapter through toolhost and the runner's "javac" row, with the installed
// javac: a project's sources compile into the output folder with the class path the makefile
// gives, an error comes back as an error at its file and line with the source line after it, and
// switches javac has no use for are named; qj, the Java edition's project compiler, compiles a
// project's sources the same way.
#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "runprogram.h"

namespace brewtool_test {  // the file's helpers and tests keep their names to themselves
namespace {

bool HaveJavac() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"})
    if (access((std::string(dir) + "/javac").c_str(), X_OK) == 0) return true;
  const char* home = std::getenv("JAVA_HOME");
  return home && access((std::string(home) + "/bin/javac").c_str(), X_OK) == 0;
}

class BrewtoolTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveJavac()) GTEST_SKIP() << "javac is not installed";
  }
  goldens::Ran Javac(const std::string& args) { return goldens::RunProgram("toolhost", "javac " + args, dir.win()); }
  pftest::TempDir dir;
};

TEST_F(BrewtoolTest, CompilesWithTheClassPathIntoTheOutputFolder) {
  dir.write("lib/util/Greeting.java", "package util;\npublic class Greeting { public static String text() { return \"hi\"; } }\n");
  dir.mkdir("libout");
  goldens::Ran lib = Javac("-d libout lib\\util\\Greeting.java");
  ASSERT_EQ(lib.code, 0) << lib.out;
  ASSERT_TRUE(dir.exists("libout/util/Greeting.class"));
  dir.write("Hello.java", "public class Hello {\n  public static void main(String[] a) { System.out.println(util.Greeting.text()); }\n}\n");
  dir.mkdir("out");
  // The makefile's form: an empty CLASSPATH macro, then the output folder.
  goldens::Ran ran = Javac("-g -classpath \";" + dir.win("libout") + ";.\" -d " + dir.win("out") + " Hello.java");
  EXPECT_EQ(ran.code, 0) << ran.out;
  EXPECT_TRUE(dir.exists("out/Hello.class"));
  EXPECT_NE(ran.out.find("file \"Hello.java\" 0"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("message error"), std::string::npos) << ran.out;
}

TEST_F(BrewtoolTest, ErrorsComeBackAtTheirFileAndLine) {
  dir.write("Bad.java", "public class Bad {\n  int x = ;\n}\n");
  goldens::Ran ran = Javac("-O Bad.java");
  EXPECT_EQ(ran.code, 1) << ran.out;
  // The file is named in the environment's form, with the line; the source line follows it.
  const std::string error = "message error \"" + goldens::Escaped(dir.win("Bad.java")) + "\" 2 -1 0 \"illegal start of expression\"\n";
  EXPECT_NE(ran.out.find(error), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("message plain \"\" -1 -1 0 \"  int x = ;\"\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("message warning \"\" -1 -1 0 \"Switch -O has no meaning for the Java compiler here; it is left out\"\n"),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("result 4 1\n"), std::string::npos) << ran.out;
}

// The Java edition's makefile names qj as the project's compiler: "qj FLAGS -make -cdb PROJ.cdb
// @RESPONSE" with the sources in the response file. Its own switches are taken quietly (the
// dependency file's name is no source), an error comes back at its file and line, and once mended
// both classes are built beside their sources.
TEST_F(BrewtoolTest, QjCompilesAProjectFromTheMakefilesResponseFile) {
  dir.write("Shapes.java", "public class Shapes {\n  public static void main(String[] a) {\n    int n = new Square(3).area()\n  }\n}\n");
  dir.write("Square.java", "public class Square {\n  int side;\n  Square(int s) { side = s; }\n  int area() { return side * side; }\n}\n");
  dir.write("resp.txt", "Shapes.java Square.java\r\n");
  const std::string command = "qj -g  -make -cdb shapes.cdb @resp.txt";
  goldens::Ran failed = goldens::RunProgram("toolhost", command, dir.win());
  EXPECT_EQ(failed.code, 1) << failed.out;
  const std::string error = "message error \"" + goldens::Escaped(dir.win("Shapes.java")) + "\" 3 -1 0 \"';' expected\"\n";
  EXPECT_NE(failed.out.find(error), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("message warning"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("shapes.cdb"), std::string::npos) << failed.out;
  EXPECT_FALSE(dir.exists("Shapes.class"));

  dir.write("Shapes.java", "public class Shapes {\n  public static void main(String[] a) {\n    int n = new Square(3).area();\n  }\n}\n");
  goldens::Ran built = goldens::RunProgram("toolhost", command, dir.win());
  EXPECT_EQ(built.code, 0) << built.out;
  EXPECT_EQ(built.out.find("message error"), std::string::npos) << built.out;
  EXPECT_TRUE(dir.exists("Shapes.class"));
  EXPECT_TRUE(dir.exists("Square.class"));
}

// qj's -make compiles only the sources whose class files (in the output folder, under their
// package's folders) are missing or older than the source: nothing when all are current, the
// edited one after an edit. Without -make (the makefile's Rebuild All) every source compiles.
TEST_F(BrewtoolTest, QjMakeCompilesOnlyTheSourcesOutOfDate) {
  dir.write("Walk.java", "import geo.Circle;\npublic class Walk {\n  public static void main(String[] a) { new Circle(); }\n}\n");
  dir.write("geo/Circle.java", "// shapes\n/* of the walk */ package geo;\npublic class Circle { public int r; }\n");
  dir.write("resp.txt", "Walk.java geo\\Circle.java\r\n");
  dir.mkdir("out");
  const std::string make = "qj -g -d out -make -cdb walk.cdb @resp.txt", all = "qj -g -d out -cdb walk.cdb @resp.txt";
  // Each source's modification time set relative to its class file's.
  const auto age = [this](const std::string& rel, long seconds) {
    struct timespec times[2] = {{std::time(nullptr) + seconds, 0}, {std::time(nullptr) + seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.host(rel).c_str(), times, 0), 0) << rel;
  };
  const auto compiled = [](const goldens::Ran& ran, const std::string& source) {
    return ran.out.find("file \"" + goldens::Escaped(source) + "\" 0") != std::string::npos;
  };
  struct Step {
    const char* what;
    const std::string* command;
    const char* older;  // a source made older than its class (or null)
    const char* newer;  // a source made newer than its class (or null)
    bool walk, circle;  // the sources compiled
  };
  const Step steps[] = {
      {"first build: no class yet", &make, nullptr, nullptr, true, true},
      {"nothing changed", &make, "Walk.java", "", false, false},
      {"Circle.java edited", &make, nullptr, "geo/Circle.java", false, true},
      {"Rebuild All", &all, nullptr, nullptr, true, true},
  };
  for (const Step& s : steps) {
    if (s.older) {
      age("Walk.java", -100);
      age("geo/Circle.java", -100);
    }
    if (s.newer && *s.newer) age(s.newer, 100);
    goldens::Ran ran = goldens::RunProgram("toolhost", *s.command, dir.win());
    EXPECT_EQ(ran.code, 0) << s.what << "\n" << ran.out;
    EXPECT_EQ(compiled(ran, "Walk.java"), s.walk) << s.what << "\n" << ran.out;
    EXPECT_EQ(compiled(ran, "geo\\Circle.java"), s.circle) << s.what << "\n" << ran.out;
    EXPECT_TRUE(dir.exists("out/Walk.class")) << s.what;
    EXPECT_TRUE(dir.exists("out/geo/Circle.class")) << s.what;
  }
}

TEST_F(BrewtoolTest, NothingToCompileIsAFatalError) {
  goldens::Ran ran = Javac("-g");
  EXPECT_EQ(ran.code, 1);
  EXPECT_NE(ran.out.find("message fatal \"\" -1 -1 0 \"No Java source file named\"\n"), std::string::npos) << ran.out;
}

// The Java tools folder's javaw runs an applet's page in the runtime's applet viewer; a runtime
// without one (it has no appletviewer tool) gets a plain message naming the page, and a failure.
// An application's class runs as before.
TEST_F(BrewtoolTest, TheJavaToolsSayWhenTheRuntimeHasNoAppletViewer) {
  const std::string tools = goldens::ProgramFolder() + "\\..\\java\\bin";
  if (access("/usr/bin/appletviewer", X_OK) == 0 ||
      (std::getenv("JAVA_HOME") && access((std::string(std::getenv("JAVA_HOME")) + "/bin/appletviewer").c_str(), X_OK) == 0))
    GTEST_SKIP() << "the installed Java runtime has an applet viewer";
  dir.write("Kite.html", "<applet code=\"Kite.class\" width=\"20\" height=\"20\"></applet>\n");
  goldens::Ran applet = goldens::RunProgram("javaw", "-mx16m -classpath . sun.applet.AppletViewer Kite.html", dir.win(), tools);
  EXPECT_EQ(applet.code, 1) << applet.err;
  EXPECT_NE(applet.err.find("javaw: the applet of Kite.html cannot be run: the installed Java runtime has no applet viewer\n"),
            std::string::npos)
      << applet.err;
  EXPECT_EQ(applet.err.find("Could not find or load main class"), std::string::npos) << applet.err;

  dir.write("Hi.java", "public class Hi {\n  public static void main(String[] a) { System.out.println(\"hi \" + a.length); }\n}\n");
  ASSERT_EQ(Javac("Hi.java").code, 0);
  goldens::Ran app = goldens::RunProgram("java", "-classpath . Hi sun.applet.AppletViewer", dir.win(), tools);
  EXPECT_EQ(app.code, 0) << app.err;
  EXPECT_EQ(app.out, "hi 1\n") << app.err;
}

}  // namespace
}  // namespace brewtool_test
