// For the display's own tests and benchmark: a private X server (Xvfb) on a free display number,
// started on demand and stopped when the object goes, and a reader of xwd window dumps.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace pf::x11test {

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string file = p.substr(start, end - start) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class XvfbSession {
 public:
  // Starts Xvfb on a display number it finds free itself (-displayfd); `error` says why not.
  bool Start(std::string& error) {
    if (!OnPath("Xvfb")) {
      error = "Xvfb is not installed (Debian package xvfb)";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      error = "no pipe for Xvfb";
      return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      error = "cannot start Xvfb";
      return false;
    }
    // Xvfb writes the display number once it takes connections (given up after 10 s).
    std::string number;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      error = "Xvfb did not start";
      return false;
    }
    pid_ = pid;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~XvfbSession() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A window dump written by xwd (ZPixmap, 24-bit true colour in 32-bit pixels), as BGRX pixels.
struct XwdPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> bgrx;
};

inline uint32_t XwdBig32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads the file: its header (big-endian 32-bit fields), the colour map entries (12 bytes each)
// and the pixels in the dump's own byte order.
inline bool ReadXwd(const std::string& path, XwdPicture& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 100) {
    error = "no xwd dump in " + path;
    return false;
  }
  auto field = [&](int i) { return XwdBig32(b.data() + 4 * i); };
  uint32_t headerSize = field(0), version = field(1), format = field(2), depth = field(3);
  uint32_t width = field(4), height = field(5), byteOrder = field(7), bpp = field(11), bytesPerLine = field(12);
  uint32_t ncolors = field(19);
  if (version != 7 || format != 2 || depth != 24 || bpp != 32) {
    error = "an xwd dump of a kind this reader does not take";
    return false;
  }
  size_t at = headerSize + static_cast<size_t>(ncolors) * 12;
  if (b.size() < at + static_cast<size_t>(bytesPerLine) * height) {
    error = "a short xwd dump";
    return false;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bgrx.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = b.data() + at + static_cast<size_t>(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * 4;
      uint32_t v = byteOrder == 0 ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16)
                                  : (uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16);
      out.bgrx[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
    }
  }
  return true;
}

}  // namespace pf::x11test
