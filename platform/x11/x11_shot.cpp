// pfxshot: a PNG picture of the layer's screen window on the X server of DISPLAY.
//   pfxshot OUT.png [SECONDS]
// Waits up to SECONDS (default 20) for the screen window to appear and for its picture to settle
// (the same twice, 300 ms apart), then writes it. Exit code 0, or 1 with a message when no screen
// window appeared or the file could not be written.
#include <windows.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pfi/gdi_internal.h"

namespace {

xcb_window_t FindScreenWindow(xcb_connection_t* c, xcb_window_t root) {
  xcb_window_t found = 0;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return 0;
  xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    if (p && std::string(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p)) == "Atrium")
      found = kids[i];
    free(p);
    if (!found) found = FindScreenWindow(c, kids[i]);  // under a window manager's frame
  }
  free(tree);
  return found;
}

bool Capture(xcb_connection_t* c, xcb_window_t w, int& width, int& height, std::vector<uint32_t>& px) {
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  if (!g) return false;
  width = g->width;
  height = g->height;
  free(g);
  auto* img = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
      nullptr);
  if (!img) return false;
  size_t n = static_cast<size_t>(width) * height;
  bool ok = static_cast<size_t>(xcb_get_image_data_length(img)) >= n * 4;
  if (ok) {
    px.resize(n);
    std::memcpy(px.data(), xcb_get_image_data(img), n * 4);
    for (uint32_t& v : px) v &= 0xFFFFFF;
  }
  free(img);
  return ok;
}

// The connection to the X server, closed on every way out.
class Connection {
 public:
  Connection() : c_(xcb_connect(nullptr, nullptr)) {}
  ~Connection() { xcb_disconnect(c_); }  // also frees a connection that failed
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  xcb_connection_t* get() const { return c_; }

 private:
  xcb_connection_t* c_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pfxshot OUT.png [SECONDS]\n");
    return 2;
  }
  double seconds = argc > 2 ? std::atof(argv[2]) : 20;
  Connection connection;
  xcb_connection_t* c = connection.get();
  if (!c || xcb_connection_has_error(c)) {
    std::fprintf(stderr, "pfxshot: cannot connect to the X server %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  xcb_window_t w = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> last, now;
  while (std::chrono::steady_clock::now() < end) {
    if (!w) w = FindScreenWindow(c, root);
    if (w && Capture(c, w, width, height, now)) {
      if (now == last) break;
      last.swap(now);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  if (!w || last.empty()) {
    std::fprintf(stderr, "pfxshot: no screen window appeared on the X server\n");
    return 1;
  }
  auto s = pf::gdi::NewSurface(width, height);
  std::memcpy(s->bits, last.data(), last.size() * 4);
  std::vector<uint8_t> png = pf::gdi::EncodePng(*s);
  std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!f) {
    std::fprintf(stderr, "pfxshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
