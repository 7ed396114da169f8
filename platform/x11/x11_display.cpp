// The X back end of the real display (see x11_display.h for how the user's programs share it).
//
// Threads: each program runs one display thread. It composes the program's own windows into its
// layer (under the window system's lock, so no window changes size meanwhile), and feeds the input
// the owner routed to the program into the layer's real input path. In the owner it also reads the
// X server's events, composes the layers and sends the changed rectangles (through shared memory
// when the server offers it). Wake-ups between programs are one-byte datagrams on abstract sockets
// named after the folder; everything else goes through the files of the private folder.
//
// Closing the X window ends the session: WM_QUERYENDSESSION to every top-level window of every
// program; when all agree, WM_ENDSESSION(TRUE) to each and WM_QUIT to their threads; otherwise
// WM_ENDSESSION(FALSE) to those asked, and the window stays.
//
// Clipboard: a program that changes the layer's clipboard makes the owner take the X CLIPBOARD
// selection, which it serves from the layer's CF_TEXT (CR LF become LF, Windows-1252 becomes UTF-8).
// Before a program opens the clipboard (or asks what is on it) the owner fetches the selection of
// another X program and the asking program puts it on the layer's clipboard as CF_TEXT.
#include "x11_display.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pfi/config.h"
#include "pfi/cp1252.h"
#include "pfi/display.h"
#include "pfi/gdi_internal.h"
#include "pfi/paint.h"
#include "pfi/window.h"

namespace pf::x11 {

namespace {

uint64_t NowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

struct SpinGuard {
  std::atomic<uint32_t>& l;
  explicit SpinGuard(std::atomic<uint32_t>& lock) : l(lock) {
    while (l.exchange(1, std::memory_order_acquire)) std::this_thread::yield();
  }
  ~SpinGuard() { l.store(0, std::memory_order_release); }
};

struct Rect {
  int l, t, r, b;
};

void AddDamage(std::vector<Rect>& list, Rect n, size_t cap) {
  if (n.l >= n.r || n.t >= n.b) return;
  list.push_back(n);
  if (list.size() <= cap) return;
  Rect u = list[0];
  for (const Rect& x : list) u = Rect{std::min(u.l, x.l), std::min(u.t, x.t), std::max(u.r, x.r), std::max(u.b, x.b)};
  list.assign(1, u);
}

// A mapped layer file: this program's own or, in the owner, another program's.
struct Layer {
  int fd = -1;
  size_t size = 0;
  LayerHeader* head = nullptr;
  uint32_t* pixels = nullptr;
  int pid = 0;
  uint32_t clipOfferSeen = 0, clipAskSeen = 0;
};

size_t LayerBytes(int w, int h, uint32_t* pixelOffset) {
  size_t head = (sizeof(LayerHeader) + 4095) & ~size_t{4095};
  if (pixelOffset) *pixelOffset = static_cast<uint32_t>(head);
  return head + static_cast<size_t>(w) * h * 4;
}

bool MapLayer(Layer& L, int fd, int w, int h) {
  uint32_t off;
  size_t bytes = LayerBytes(w, h, &off);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  L.fd = fd;
  L.size = bytes;
  L.head = static_cast<LayerHeader*>(p);
  L.pixels = reinterpret_cast<uint32_t*>(static_cast<char*>(p) + off);
  return true;
}

void UnmapLayer(Layer& L) {
  if (L.head) munmap(L.head, L.size);
  if (L.fd >= 0) close(L.fd);
  L = Layer{};
}

// CR LF to LF and Windows-1252 to UTF-8 (what X programs take), and back.
std::string TextToX(const std::string& ansi) {
  std::string lf;
  for (size_t i = 0; i < ansi.size(); ++i)
    if (!(ansi[i] == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n')) lf += ansi[i];
  return pf::AnsiToUtf8(lf);
}

std::string TextFromX(const std::string& utf8, bool latin1) {
  std::string ansi;
  if (latin1) {
    for (unsigned char c : utf8) ansi += (c >= 0x80 && c < 0xA0) ? '?' : static_cast<char>(c);
  } else {
    ansi = pf::Utf8ToAnsi(utf8);
  }
  std::string crlf;
  for (size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\n' && (i == 0 || ansi[i - 1] != '\r')) crlf += '\r';
    crlf += ansi[i];
  }
  return crlf;
}

// The layer's CF_TEXT (false when there is none or the clipboard cannot be opened).
bool ReadLayerText(std::string& out) {
  if (!OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* s = static_cast<const char*>(GlobalLock(h))) {
      out.assign(s, strnlen(s, GlobalSize(h)));
      ok = true;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return ok;
}

// Which threads are what, kept without thread_local: the dynamic TLS of a module loaded at run
// time trips the leak checker of sanitizer builds.
std::mutex g_x11ThreadsMu;
std::set<std::thread::id>& X11Importing() {  // threads putting X text on the clipboard
  static auto* s = new std::set<std::thread::id>;
  return *s;
}
bool IsImporting() {
  std::lock_guard<std::mutex> g(g_x11ThreadsMu);
  return X11Importing().count(std::this_thread::get_id()) != 0;
}
void SetImporting(bool on) {
  std::lock_guard<std::mutex> g(g_x11ThreadsMu);
  if (on) X11Importing().insert(std::this_thread::get_id());
  else X11Importing().erase(std::this_thread::get_id());
}

class X11Backend final : public pf::user::DisplayBackend {
 public:
  bool Start(std::string& why);

  void Changed() override {
    changed_.fetch_add(1, std::memory_order_acq_rel);
    if (!dirty_.exchange(true, std::memory_order_acq_rel)) WakeSelf();
  }
  void ClipboardChanged() override;
  void ClipboardWanted() override;
  bool Flush(DWORD timeout) override;

 private:
  // Set-up.
  bool MakeFolder(std::string& why);
  bool MakeOwnLayer(std::string& why);
  bool TryOwn(std::string* why);
  bool OpenX(std::string& why);
  void CloseX();
  void Run();
  void Leave();

  // This program's part.
  void ComposeOwn();
  void TakeInput(Layer& L);
  void Inject(const InputRecord& r);

  // The owner's part.
  void ScanLayers();
  void Present();
  void ComposeRect(const Rect& r, const std::vector<Layer*>& order);
  void PutRect(const Rect& r);
  void HandleEvent(xcb_generic_event_t* e);
  void Route(const InputRecord& r, int pid);
  int LayerAt(int x, int y);
  int TopLayer();
  void RaiseLayer(int pid);
  std::vector<Layer*> Order();
  void ServeSelection(const xcb_selection_request_event_t* e);
  void StartFetch();
  void FinishFetch(bool got, const std::string& text);
  void AnswerClip(Layer& L, bool got, const std::string& text);
  void EndSession();

  void WakeSelf() {
    uint64_t one = 1;
    ssize_t n = write(eventFd_, &one, sizeof one);
    (void)n;
  }
  void Wake(const std::string& name);
  std::string SocketName(const std::string& who) const { return "pfx11/" + key_ + "/" + who; }

  int width_ = 0, height_ = 0;
  bool solo_ = false;  // a desktop of its own: no other program shares the screen
  std::string folder_, key_;
  Layer own_;
  std::vector<uint32_t> scratch_;
  int eventFd_ = -1, sockFd_ = -1, lockFd_ = -1, ownerSock_ = -1;
  std::atomic<bool> dirty_{true};
  std::atomic<uint64_t> changed_{1};
  std::atomic<uint64_t> composedUpTo_{0};
  std::atomic<uint32_t> publishedAtCompose_{0};
  uint64_t lastCompose_ = 0;
  std::atomic<bool> owner_{false};
  std::atomic<std::thread::id> displayThread_{};
  bool xErrorTold_ = false;
  uint64_t nextOwnTry_ = 0, nextScan_ = 0;

  // The owner's state (display thread only).
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_key_symbols_t* syms_ = nullptr;
  xcb_shm_seg_t seg_ = 0;
  int shmId_ = -1;
  uint32_t* image_ = nullptr;
  std::vector<uint32_t> imageStore_;
  uint32_t maxRequest_ = 0;
  xcb_atom_t aProtocols_ = 0, aDelete_ = 0, aClipboard_ = 0, aUtf8_ = 0, aTargets_ = 0, aText_ = 0, aProp_ = 0;
  std::map<int, Layer> others_;
  xcb_generic_event_t* pushedBack_ = nullptr;  // an event read ahead
  std::vector<int> lastOrder_;
  std::vector<Rect> pending_;  // the owner's picture needs sending here (exposed)
  bool fullRepaint_ = true;
  int grabPid_ = 0;            // while a button is held, the mouse stays with its program
  int buttonsHeld_ = 0;
  std::set<uint8_t> keysHeld_;
  std::map<uint8_t, int> keyPid_;  // which program got each held key
  bool ownSelection_ = false;
  std::atomic<bool> wantOffer_{false};
  // A fetch of another X program's selection under way.
  bool fetching_ = false, fetchTriedString_ = false;
  uint64_t fetchDeadline_ = 0;
  xcb_window_t lastImportOwner_ = 0, lastImportOwnerCandidate_ = 0;
  std::string lastImportText_;
  // A close asked while the programs are still being asked is the same close (dropped); one
  // asked after they answered is a new one, run once the last one's WM_ENDSESSION are sent.
  std::atomic<bool> querySession_{false};
  std::mutex sessionMu_;

  // A program thread of the owner waiting for a fetch (the clipboard answer of its own layer).
  std::mutex clipMu_;
  std::condition_variable clipCv_;
  std::string ownClipText_;
  bool ownClipGot_ = false;
};

bool X11Backend::Start(std::string& why) {
  pf::gdi::SurfaceRef screen = pf::gdi::ScreenSurface();
  width_ = screen->width;
  height_ = screen->height;
  solo_ = pf::Setting("PF_DESKTOP") == "none";
  eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (eventFd_ < 0) {
    why = "no event descriptor";
    return false;
  }
  if (!MakeFolder(why) || !MakeOwnLayer(why)) return false;
  if (!solo_) {
    sockFd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string name = SocketName(std::to_string(getpid()));
    std::memcpy(a.sun_path + 1, name.data(), std::min(name.size(), sizeof a.sun_path - 2));
    if (sockFd_ < 0 || bind(sockFd_, reinterpret_cast<sockaddr*>(&a),
                            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0) {
      why = "no wake-up socket";
      return false;
    }
  }
  // The first program on the display opens the X window; a later one only joins.
  if (!TryOwn(&why) && (solo_ || !why.empty())) return false;
  if (!owner_) Wake("owner");
  pf::user::AddMessageObserver([this](HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_ACTIVATEAPP && wp) own_.head->rank.store(NowNs());
    Changed();
  });
  std::thread([this] { Run(); }).detach();
  return true;
}

bool X11Backend::MakeFolder(std::string& why) {
  if (solo_) return true;
  // The desktop's folder, as the desktop service's clients find it.
  std::string desk = pf::Setting("PF_DESKTOP");
  if (desk.empty()) desk = pf::HomeDir() + "/desktop";
  if (desk[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) desk = std::string(cwd) + "/" + desk;
  }
  mkdir(desk.c_str(), 0700);
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  std::string safe;
  for (char c : display) safe += (isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
  folder_ = desk + "/display-" + safe;
  mkdir(folder_.c_str(), 0700);
  struct stat st{};
  if (lstat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077)) {
    why = "the display folder " + folder_ + " is not a private folder of this user";
    return false;
  }
  key_ = std::to_string(getuid()) + "-" + std::to_string(std::hash<std::string>{}(folder_));
  return true;
}

bool X11Backend::MakeOwnLayer(std::string& why) {
  uint32_t off;
  size_t bytes = LayerBytes(width_, height_, &off);
  int fd;
  if (solo_) {
    fd = memfd_create("pfx11-layer", MFD_CLOEXEC);
  } else {
    std::string path = folder_ + "/" + std::to_string(getpid()) + ".layer";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0 || !MapLayer(own_, fd, width_, height_)) {
    why = "no room for the screen layer";
    return false;
  }
  own_.pid = getpid();
  LayerHeader* h = own_.head;
  h->pixelOffset = off;
  h->width = width_;
  h->height = height_;
  h->pid = getpid();
  h->rank.store(NowNs());
  h->magic = kLayerMagic;  // last: the owner reads only whole headers
  scratch_.assign(static_cast<size_t>(width_) * height_, 0);
  if (!solo_) {
    static X11Backend* self = this;
    std::atexit([] { self->Leave(); });
  }
  return true;
}

// Takes the owner lock if it is free and opens the X window. `why` is set only when the lock was
// taken but the X server could not be used.
bool X11Backend::TryOwn(std::string* why) {
  if (owner_) return true;
  if (!solo_) {
    if (lockFd_ < 0) lockFd_ = open((folder_ + "/owner.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return false;
  }
  std::string err;
  if (!OpenX(err)) {
    CloseX();
    if (lockFd_ >= 0) flock(lockFd_, LOCK_UN);
    if (why) *why = err;
    else if (!xErrorTold_) std::fprintf(stderr, "the X display cannot be used (%s)\n", err.c_str());
    xErrorTold_ = true;  // said once: the next tries come every 200 ms
    return false;
  }
  if (!solo_) {
    ownerSock_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string name = SocketName("owner");
    std::memcpy(a.sun_path + 1, name.data(), std::min(name.size(), sizeof a.sun_path - 2));
    // A former owner that died may not have let its name go yet: the wake-ups then come late.
    bind(ownerSock_, reinterpret_cast<sockaddr*>(&a), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
  }
  owner_ = true;
  fullRepaint_ = true;
  nextScan_ = 0;
  return true;
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  free(r);
  return a;
}

bool X11Backend::OpenX(std::string& why) {
  int screenNo = 0;
  conn_ = xcb_connect(nullptr, &screenNo);
  if (!conn_ || xcb_connection_has_error(conn_)) {
    const char* d = std::getenv("DISPLAY");
    why = std::string("cannot connect to the X server ") + (d ? d : "(DISPLAY is not set)");
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;
  bool bgrx = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth && f.data->bits_per_pixel == 32) bgrx = true;
  if (screen->root_depth != 24 || !bgrx || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    why = "the X screen is not a 24-bit true-colour screen";
    return false;
  }
  maxRequest_ = xcb_get_maximum_request_length(conn_) * 4;
  window_ = xcb_generate_id(conn_);
  uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
  uint32_t values[2] = {screen->black_pixel,
                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE |
                            XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, static_cast<uint16_t>(width_),
                    static_cast<uint16_t>(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
  const char* title = "Atrium";
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(strlen(title)), title);
  const char cls[] = "atrium\0Atrium";
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
  // A fixed size: the screen does not stretch.
  uint32_t hints[18] = {};
  hints[0] = 16 | 32;  // PMinSize | PMaxSize
  hints[5] = hints[7] = static_cast<uint32_t>(width_);
  hints[6] = hints[8] = static_cast<uint32_t>(height_);
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  aProtocols_ = InternAtom(conn_, "WM_PROTOCOLS");
  aDelete_ = InternAtom(conn_, "WM_DELETE_WINDOW");
  aClipboard_ = InternAtom(conn_, "CLIPBOARD");
  aUtf8_ = InternAtom(conn_, "UTF8_STRING");
  aTargets_ = InternAtom(conn_, "TARGETS");
  aText_ = InternAtom(conn_, "TEXT");
  aProp_ = InternAtom(conn_, "PF_SELECTION");
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, aProtocols_, XCB_ATOM_ATOM, 32, 1, &aDelete_);
  gc_ = xcb_generate_id(conn_);
  xcb_create_gc(conn_, gc_, window_, 0, nullptr);
  syms_ = xcb_key_symbols_alloc(conn_);

  // The picture: shared memory with the server when it offers it, else our own memory.
  size_t bytes = static_cast<size_t>(width_) * height_ * 4;
  xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(conn_, xcb_shm_query_version(conn_), nullptr);
  if (shm) {
    shmId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* p = shmId_ >= 0 ? shmat(shmId_, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (p != reinterpret_cast<void*>(-1)) {
      seg_ = xcb_generate_id(conn_);
      xcb_generic_error_t* err = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg_, static_cast<uint32_t>(shmId_), 0));
      shmctl(shmId_, IPC_RMID, nullptr);  // goes once both sides let go
      if (err) {
        free(err);
        shmdt(p);
        seg_ = 0;
      } else {
        image_ = static_cast<uint32_t*>(p);
      }
    }
    free(shm);
  }
  if (!image_) {
    imageStore_.assign(static_cast<size_t>(width_) * height_, 0);
    image_ = imageStore_.data();
  }
  xcb_map_window(conn_, window_);
  xcb_flush(conn_);
  if (xcb_connection_has_error(conn_)) {
    why = "the X server closed the connection";
    return false;
  }
  return true;
}

void X11Backend::CloseX() {
  free(pushedBack_);
  pushedBack_ = nullptr;
  if (syms_) xcb_key_symbols_free(syms_);
  syms_ = nullptr;
  if (conn_) xcb_disconnect(conn_);
  conn_ = nullptr;
  if (seg_ && image_) shmdt(image_);
  seg_ = 0;
  image_ = nullptr;
  owner_ = false;
}

void X11Backend::Wake(const std::string& who) {
  if (solo_ || sockFd_ < 0) return;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::string name = SocketName(who);
  std::memcpy(a.sun_path + 1, name.data(), std::min(name.size(), sizeof a.sun_path - 2));
  char b = 1;
  sendto(sockFd_, &b, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a),
         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
}

// At exit: the layer goes, and the owner learns of it.
void X11Backend::Leave() {
  if (folder_.empty()) return;
  unlink((folder_ + "/" + std::to_string(getpid()) + ".layer").c_str());
  unlink((folder_ + "/" + std::to_string(getpid()) + ".clip").c_str());
  Wake("owner");
}

void X11Backend::Run() {
  displayThread_ = std::this_thread::get_id();
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  while (true) {
    pollfd fds[4];
    int n = 0;
    fds[n++] = {eventFd_, POLLIN, 0};
    if (sockFd_ >= 0) fds[n++] = {sockFd_, POLLIN, 0};
    if (ownerSock_ >= 0 && owner_) fds[n++] = {ownerSock_, POLLIN, 0};
    if (conn_ && owner_) fds[n++] = {xcb_get_file_descriptor(conn_), POLLIN, 0};
    int timeout = 200;
    uint64_t now = NowNs();
    if (dirty_) {
      uint64_t next = lastCompose_ + 2000000;  // at most one composition every 2 ms
      timeout = now >= next ? 0 : static_cast<int>((next - now) / 1000000 + 1);
    }
    if (fetching_) timeout = std::min(timeout, 20);
    poll(fds, static_cast<nfds_t>(n), timeout);
    bool woken = false;
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      if (fds[i].fd == eventFd_) {
        uint64_t v;
        ssize_t r = read(eventFd_, &v, sizeof v);
        (void)r;
      } else if (fds[i].fd == sockFd_ || fds[i].fd == ownerSock_) {
        char buf[64];
        while (recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT) > 0) woken = true;
      }
    }
    now = NowNs();
    if (!owner_ && now >= nextOwnTry_) {
      nextOwnTry_ = now + 200000000;
      TryOwn(nullptr);
    }
    TakeInput(own_);
    if (dirty_ && now >= lastCompose_ + 2000000) {
      dirty_ = false;
      lastCompose_ = now;
      ComposeOwn();
    }
    if (!owner_) continue;
    if (xcb_connection_has_error(conn_)) {
      // The server went away: the session on it is over for this program.
      std::fprintf(stderr, "the X server closed the connection; the display is gone\n");
      CloseX();
      if (lockFd_ >= 0) flock(lockFd_, LOCK_UN);
      nextOwnTry_ = UINT64_MAX;
      continue;
    }
    while (xcb_generic_event_t* e = pushedBack_ ? pushedBack_ : xcb_poll_for_event(conn_)) {
      pushedBack_ = nullptr;
      // The server's auto-repeat gives a release and a press of the same time: only the press
      // counts, as a repeat of a key that stays down.
      if ((e->response_type & 0x7f) == XCB_KEY_RELEASE) {
        pushedBack_ = xcb_poll_for_queued_event(conn_);
        auto* up = reinterpret_cast<xcb_key_release_event_t*>(e);
        auto* next = reinterpret_cast<xcb_key_press_event_t*>(pushedBack_);
        if (next && (pushedBack_->response_type & 0x7f) == XCB_KEY_PRESS && next->detail == up->detail &&
            next->time == up->time) {
          free(e);
          continue;
        }
      }
      HandleEvent(e);
      free(e);
    }
    if (!conn_) continue;
    if (woken || now >= nextScan_) {
      nextScan_ = now + 200000000;
      ScanLayers();
    }
    for (auto& [pid, L] : others_) {
      uint32_t offer = L.head->clipOffer.load();
      if (offer != L.clipOfferSeen) {
        L.clipOfferSeen = offer;
        wantOffer_ = true;
      }
    }
    if (wantOffer_.exchange(false)) {
      xcb_set_selection_owner(conn_, window_, aClipboard_, XCB_CURRENT_TIME);
      ownSelection_ = true;
      lastImportOwner_ = 0;
      lastImportText_.clear();
    }
    bool asked = own_.head->clipAsk.load() != own_.clipAskSeen;
    for (auto& [pid, L] : others_) asked = asked || L.head->clipAsk.load() != L.clipAskSeen;
    if (asked && !fetching_) StartFetch();
    if (fetching_ && NowNs() >= fetchDeadline_) FinishFetch(false, "");
    Present();
    xcb_flush(conn_);
  }
}

// This program's visible top-level windows, bottom to top, into the scratch picture; what differs
// from the layer goes to the layer in tiles and is published as damage.
void X11Backend::ComposeOwn() {
  uint64_t upTo = changed_.load(std::memory_order_acquire);
  const int W = width_, H = height_;
  std::fill(scratch_.begin(), scratch_.end(), 0u);
  {
    std::lock_guard<std::recursive_mutex> g(pf::user::UserLock());
    std::vector<HWND> tops = pf::user::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      if (!IsWindowVisible(*it) || IsIconic(*it)) continue;
      RECT wr, in;
      pf::gdi::SurfaceRef s = pf::user::WindowSurface(*it, &in);
      if (!s || !GetWindowRect(*it, &wr)) continue;
      int x0 = std::max<int>(0, wr.left), x1 = std::min<int>(W, wr.left + s->width);
      int y0 = std::max<int>(0, wr.top), y1 = std::min<int>(H, wr.top + s->height);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* src = s->row(y - wr.top) + (x0 - wr.left);
        uint32_t* dst = scratch_.data() + static_cast<size_t>(y) * W;
        for (int x = x0; x < x1; ++x) dst[x] = *src++ | 0xFF000000u;
      }
      pf::gdi::Surface picture;
      picture.width = W;
      picture.height = H;
      picture.bits = scratch_.data();
      picture.stride = W;
      pf::user::InvertCarets(*it, picture, wr.left, wr.top);
    }
  }
  constexpr int kTileW = 64, kTileH = 16;
  std::vector<Rect> damage;
  for (int ty = 0; ty < H; ty += kTileH) {
    int th = std::min(kTileH, H - ty);
    int runStart = -1;
    for (int tx = 0; tx <= W; tx += kTileW) {
      bool differs = false;
      if (tx < W) {
        int tw = std::min(kTileW, W - tx);
        for (int y = ty; y < ty + th && !differs; ++y) {
          size_t o = static_cast<size_t>(y) * W + tx;
          differs = std::memcmp(scratch_.data() + o, own_.pixels + o, static_cast<size_t>(tw) * 4) != 0;
        }
      }
      if (differs && runStart < 0) runStart = tx;
      if (!differs && runStart >= 0) {
        Rect r{runStart, ty, std::min(tx, W), ty + th};
        for (int y = r.t; y < r.b; ++y) {
          size_t o = static_cast<size_t>(y) * W + r.l;
          std::memcpy(own_.pixels + o, scratch_.data() + o, static_cast<size_t>(r.r - r.l) * 4);
        }
        // Rectangles of the band above that span the same columns grow down instead.
        bool merged = false;
        for (Rect& d : damage)
          if (d.b == r.t && d.l == r.l && d.r == r.r) d.b = r.b, merged = true;
        if (!merged) AddDamage(damage, r, 1u << 20);
        runStart = -1;
      }
    }
  }
  uint32_t published;
  {
    SpinGuard g(own_.head->lock);
    std::vector<Rect> all;
    for (uint32_t i = 0; i < std::min<uint32_t>(own_.head->damageCount, kMaxDamage); ++i) {
      const int32_t* d = own_.head->damage[i];
      all.push_back(Rect{d[0], d[1], d[2], d[3]});
    }
    for (const Rect& r : damage) AddDamage(all, r, kMaxDamage);
    own_.head->damageCount = static_cast<uint32_t>(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      int32_t* d = own_.head->damage[i];
      d[0] = all[i].l, d[1] = all[i].t, d[2] = all[i].r, d[3] = all[i].b;
    }
    if (!damage.empty()) own_.head->published.fetch_add(1);
    published = own_.head->published.load();
  }
  publishedAtCompose_.store(published, std::memory_order_release);
  composedUpTo_.store(upTo, std::memory_order_release);
  if (!damage.empty() && !owner_) Wake("owner");
}

void X11Backend::TakeInput(Layer& L) {
  std::vector<InputRecord> got;
  {
    SpinGuard g(L.head->lock);
    while (L.head->inTail != L.head->inHead) {
      got.push_back(L.head->input[L.head->inTail % kInputRing]);
      L.head->inTail++;
    }
  }
  for (const InputRecord& r : got) Inject(r);
}

void X11Backend::Inject(const InputRecord& r) {
  if (r.kind == 1) pf::user::InjectKey(static_cast<BYTE>(r.a), r.b != 0);
  if (r.kind == 2) pf::user::InjectMouse(static_cast<UINT>(r.a), POINT{r.x, r.y});
  if (r.kind == 3) pf::user::InjectWheel(r.a, POINT{r.x, r.y});
}

// The owner: maps the layers of programs that joined, drops those whose programs have gone.
void X11Backend::ScanLayers() {
  if (solo_) return;
  std::set<int> seen;
  if (DIR* d = opendir(folder_.c_str())) {
    while (dirent* e = readdir(d)) {
      int pid = 0;
      char tail[16] = "";
      if (std::sscanf(e->d_name, "%d.%15s", &pid, tail) != 2 || std::strcmp(tail, "layer") != 0) continue;
      if (pid == getpid()) continue;
      std::string path = folder_ + "/" + e->d_name;
      if (kill(pid, 0) != 0 && errno == ESRCH) {
        unlink(path.c_str());
        continue;
      }
      seen.insert(pid);
      if (others_.count(pid)) continue;
      int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      struct stat st{};
      Layer L;
      if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != getuid() ||
          static_cast<size_t>(st.st_size) != LayerBytes(width_, height_, nullptr) || !MapLayer(L, fd, width_, height_)) {
        if (fd >= 0) close(fd);
        continue;
      }
      if (L.head->magic != kLayerMagic || L.head->width != width_ || L.head->height != height_) {
        UnmapLayer(L);
        continue;
      }
      L.pid = pid;
      L.clipOfferSeen = L.head->clipOffer.load();
      L.clipAskSeen = L.head->clipAsk.load();
      others_[pid] = L;
      fullRepaint_ = true;
    }
    closedir(d);
  }
  for (auto it = others_.begin(); it != others_.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    UnmapLayer(it->second);
    it = others_.erase(it);
    fullRepaint_ = true;
  }
}

std::vector<Layer*> X11Backend::Order() {
  std::vector<Layer*> v{&own_};
  for (auto& [pid, L] : others_) v.push_back(&L);
  std::stable_sort(v.begin(), v.end(), [](Layer* a, Layer* b) { return a->head->rank.load() < b->head->rank.load(); });
  return v;
}

int X11Backend::TopLayer() { return Order().back()->pid; }

void X11Backend::RaiseLayer(int pid) {
  Layer* L = pid == own_.pid ? &own_ : others_.count(pid) ? &others_[pid] : nullptr;
  if (L) L->head->rank.store(NowNs());
}

int X11Backend::LayerAt(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return own_.pid;
  std::vector<Layer*> v = Order();
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if ((*it)->pixels[static_cast<size_t>(y) * width_ + x] >> 24) return (*it)->pid;
  return own_.pid;
}

void X11Backend::ComposeRect(const Rect& r, const std::vector<Layer*>& order) {
  COLORREF c = GetSysColor(COLOR_BACKGROUND);
  uint32_t bg = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  for (int y = r.t; y < r.b; ++y) {
    uint32_t* out = image_ + static_cast<size_t>(y) * width_;
    std::fill(out + r.l, out + r.r, bg);
    for (Layer* L : order) {
      const uint32_t* src = L->pixels + static_cast<size_t>(y) * width_;
      for (int x = r.l; x < r.r; ++x)
        if (src[x] >> 24) out[x] = src[x] & 0xFFFFFFu;
    }
  }
}

void X11Backend::PutRect(const Rect& r) {
  uint16_t w = static_cast<uint16_t>(r.r - r.l);
  if (seg_) {
    xcb_shm_put_image(conn_, window_, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                      static_cast<uint16_t>(r.l), static_cast<uint16_t>(r.t), w, static_cast<uint16_t>(r.b - r.t),
                      static_cast<int16_t>(r.l), static_cast<int16_t>(r.t), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg_, 0);
    return;
  }
  // Without shared memory: bands of rows that fit in one request.
  int rowsPer = std::max(1, static_cast<int>((maxRequest_ - 64) / (w * 4u)));
  std::vector<uint32_t> band;
  for (int y = r.t; y < r.b; y += rowsPer) {
    int h = std::min(rowsPer, r.b - y);
    band.resize(static_cast<size_t>(w) * h);
    for (int i = 0; i < h; ++i)
      std::memcpy(band.data() + static_cast<size_t>(i) * w, image_ + static_cast<size_t>(y + i) * width_ + r.l, w * 4u);
    xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, w, static_cast<uint16_t>(h), static_cast<int16_t>(r.l),
                  static_cast<int16_t>(y), 0, 24, static_cast<uint32_t>(band.size() * 4),
                  reinterpret_cast<const uint8_t*>(band.data()));
  }
}

// The owner: takes every layer's damage, composes those rectangles and sends them.
void X11Backend::Present() {
  std::vector<Layer*> order = Order();
  std::vector<int> pids;
  for (Layer* L : order) pids.push_back(L->pid);
  if (pids != lastOrder_) fullRepaint_ = true;
  lastOrder_ = pids;
  std::vector<Rect> rects = pending_;
  pending_.clear();
  std::vector<std::pair<Layer*, uint32_t>> taken;
  for (Layer* L : order) {
    SpinGuard g(L->head->lock);
    uint32_t count = std::min<uint32_t>(L->head->damageCount, kMaxDamage);  // the file is another program's
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t* d = L->head->damage[i];
      Rect r{std::max(0, d[0]), std::max(0, d[1]), std::min(width_, d[2]), std::min(height_, d[3])};
      if (r.l < r.r && r.t < r.b) AddDamage(rects, r, 64);
    }
    L->head->damageCount = 0;
    uint32_t p = L->head->published.load();
    if (p != L->head->presented.load()) taken.push_back({L, p});
  }
  if (fullRepaint_) rects.assign(1, Rect{0, 0, width_, height_});
  fullRepaint_ = false;
  if (rects.empty() && taken.empty()) return;
  for (const Rect& r : rects) {
    ComposeRect(r, order);
    PutRect(r);
  }
  // The reply comes once the server has drawn all of it.
  free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
  for (auto& [L, p] : taken) {
    L->head->presented.store(p);
    if (L != &own_) {
      // Tell the program (it may be waiting in Flush); the wake is cheap.
      Wake(std::to_string(L->pid));
    }
  }
}

void X11Backend::Route(const InputRecord& r, int pid) {
  if (pid == own_.pid || !others_.count(pid)) {
    Inject(r);
    return;
  }
  Layer& L = others_[pid];
  {
    SpinGuard g(L.head->lock);
    if (L.head->inHead - L.head->inTail >= static_cast<uint32_t>(kInputRing)) return;  // a program that stopped reading
    L.head->input[L.head->inHead % kInputRing] = r;
    L.head->inHead++;
  }
  Wake(std::to_string(pid));
}

void X11Backend::HandleEvent(xcb_generic_event_t* e) {
  switch (e->response_type & 0x7f) {
    case XCB_EXPOSE: {
      auto* x = reinterpret_cast<xcb_expose_event_t*>(e);
      AddDamage(pending_, Rect{x->x, x->y, x->x + x->width, x->y + x->height}, 64);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
      bool down = (e->response_type & 0x7f) == XCB_KEY_PRESS;
      xcb_keysym_t sym = xcb_key_symbols_get_keysym(syms_, k->detail, 0);
      // The keypad with Num Lock on gives its digits (the second symbol of the key).
      if (sym >= 0xff80 && sym <= 0xffbd && (k->state & XCB_MOD_MASK_2)) {
        xcb_keysym_t locked = xcb_key_symbols_get_keysym(syms_, k->detail, 1);
        if (locked >= 0xffb0 && locked <= 0xffb9) sym = locked;
      }
      uint8_t vk = VirtualKeyOf(sym);
      if (!vk) break;
      int pid;
      if (down) {
        pid = keyPid_.count(vk) ? keyPid_[vk] : TopLayer();
        keyPid_[vk] = pid;
        keysHeld_.insert(vk);
      } else {
        if (!keysHeld_.count(vk)) break;
        pid = keyPid_.count(vk) ? keyPid_[vk] : TopLayer();
        keysHeld_.erase(vk);
        keyPid_.erase(vk);
      }
      Route(InputRecord{1, vk, down ? 1 : 0, k->event_x, k->event_y}, pid);
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
      bool down = (e->response_type & 0x7f) == XCB_BUTTON_PRESS;
      if (b->detail == 4 || b->detail == 5) {
        if (down) Route(InputRecord{3, b->detail == 4 ? 120 : -120, 0, b->event_x, b->event_y}, TopLayer());
        break;
      }
      UINT msg;
      switch (b->detail) {
        case 1: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case 2: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case 3: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        default: return;
      }
      int pid = grabPid_ ? grabPid_ : LayerAt(b->event_x, b->event_y);
      if (down) {
        // A press brings its program to the top, and the keys to it (its own active window does
        // not change, so it would not tell of an activation).
        if (!buttonsHeld_ && pid != TopLayer()) RaiseLayer(pid);
        if (!buttonsHeld_++) grabPid_ = pid;
      } else if (buttonsHeld_ > 0 && !--buttonsHeld_) {
        grabPid_ = 0;
      }
      Route(InputRecord{2, static_cast<int32_t>(msg), 0, b->event_x, b->event_y}, pid);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto* m = reinterpret_cast<xcb_motion_notify_event_t*>(e);
      int pid = grabPid_ ? grabPid_ : LayerAt(m->event_x, m->event_y);
      Route(InputRecord{2, WM_MOUSEMOVE, 0, m->event_x, m->event_y}, pid);
      break;
    }
    case XCB_FOCUS_OUT: {
      // Keys held while the X window loses the keyboard would stay down: they are let go.
      for (uint8_t vk : std::set<uint8_t>(keysHeld_)) {
        int pid = keyPid_.count(vk) ? keyPid_[vk] : TopLayer();
        Route(InputRecord{1, vk, 0, 0, 0}, pid);
      }
      keysHeld_.clear();
      keyPid_.clear();
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* c = reinterpret_cast<xcb_client_message_event_t*>(e);
      if (c->type == aProtocols_ && c->data.data32[0] == aDelete_ && !querySession_.exchange(true)) {
        std::thread([this] {
          std::lock_guard<std::mutex> g(sessionMu_);
          EndSession();
        }).detach();
      }
      break;
    }
    case XCB_SELECTION_CLEAR:
      ownSelection_ = false;
      break;
    case XCB_SELECTION_REQUEST:
      ServeSelection(reinterpret_cast<xcb_selection_request_event_t*>(e));
      break;
    case XCB_SELECTION_NOTIFY: {
      auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
      if (!fetching_ || n->requestor != window_) break;
      if (n->property == XCB_ATOM_NONE) {
        if (!fetchTriedString_) {
          fetchTriedString_ = true;
          xcb_convert_selection(conn_, window_, aClipboard_, XCB_ATOM_STRING, aProp_, XCB_CURRENT_TIME);
          xcb_flush(conn_);
        } else {
          FinishFetch(false, "");
        }
        break;
      }
      xcb_get_property_reply_t* p = xcb_get_property_reply(
          conn_, xcb_get_property(conn_, 1, window_, aProp_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1000000), nullptr);
      std::string text;
      bool ok = p && p->format == 8;
      if (ok) text.assign(static_cast<const char*>(xcb_get_property_value(p)), static_cast<size_t>(xcb_get_property_value_length(p)));
      bool latin1 = p && p->type == XCB_ATOM_STRING;
      free(p);
      FinishFetch(ok, ok ? TextFromX(text, latin1) : "");
      break;
    }
    default:
      break;
  }
}

void X11Backend::ServeSelection(const xcb_selection_request_event_t* e) {
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = e->time;
  n.requestor = e->requestor;
  n.selection = e->selection;
  n.target = e->target;
  n.property = XCB_ATOM_NONE;
  xcb_atom_t prop = e->property ? e->property : e->target;
  std::string ansi;
  if (e->selection == aClipboard_ && ownSelection_) {
    if (e->target == aTargets_) {
      xcb_atom_t t[4] = {aTargets_, aUtf8_, XCB_ATOM_STRING, aText_};
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, e->requestor, prop, XCB_ATOM_ATOM, 32, 4, t);
      n.property = prop;
    } else if ((e->target == aUtf8_ || e->target == aText_ || e->target == XCB_ATOM_STRING) && ReadLayerText(ansi)) {
      std::string out;
      if (e->target == XCB_ATOM_STRING) {
        std::string lf = TextToX(ansi);
        // Latin-1 for STRING: the UTF-8 form read back, characters beyond it as '?'.
        std::string u = pf::Utf8ToAnsi(lf);
        for (unsigned char c : u) out += (c >= 0x80 && c < 0xA0) ? '?' : static_cast<char>(c);
      } else {
        out = TextToX(ansi);
      }
      xcb_atom_t type = e->target == XCB_ATOM_STRING ? static_cast<xcb_atom_t>(XCB_ATOM_STRING) : aUtf8_;
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, e->requestor, prop, type, 8, static_cast<uint32_t>(out.size()), out.data());
      n.property = prop;
    }
  }
  xcb_send_event(conn_, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  xcb_flush(conn_);
}

void X11Backend::StartFetch() {
  xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, aClipboard_), nullptr);
  xcb_window_t ownerWin = o ? o->owner : 0;
  free(o);
  if (!ownerWin || ownerWin == window_) {
    FinishFetch(false, "");
    return;
  }
  lastImportOwnerCandidate_ = ownerWin;
  fetching_ = true;
  fetchTriedString_ = false;
  fetchDeadline_ = NowNs() + 500000000;
  xcb_convert_selection(conn_, window_, aClipboard_, aUtf8_, aProp_, XCB_CURRENT_TIME);
  xcb_flush(conn_);
}

void X11Backend::AnswerClip(Layer& L, bool got, const std::string& text) {
  uint32_t ask = L.head->clipAsk.load();
  L.clipAskSeen = ask;
  std::string path = solo_ ? "" : folder_ + "/" + std::to_string(L.pid) + ".clip";
  if (&L == &own_) {
    std::lock_guard<std::mutex> g(clipMu_);
    ownClipText_ = got ? text : "";
    ownClipGot_ = got;
  } else {
    unlink(path.c_str());
    if (got) {
      std::string tmp = path + ".new";
      int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd >= 0) {
        ssize_t w = write(fd, text.data(), text.size());
        close(fd);
        if (w == static_cast<ssize_t>(text.size())) rename(tmp.c_str(), path.c_str());
        else unlink(tmp.c_str());
      }
    }
  }
  L.head->clipAnswered.store(ask);
  if (&L == &own_) clipCv_.notify_all();
  else Wake(std::to_string(L.pid));
}

void X11Backend::FinishFetch(bool got, const std::string& text) {
  fetching_ = false;
  // The same text from the same X program was brought in before: nothing new to put on the clipboard.
  if (got && lastImportOwnerCandidate_ == lastImportOwner_ && text == lastImportText_) got = false;
  if (got) {
    lastImportOwner_ = lastImportOwnerCandidate_;
    lastImportText_ = text;
  }
  AnswerClip(own_, got && own_.head->clipAsk.load() != own_.clipAskSeen, text);
  for (auto& [pid, L] : others_)
    if (L.head->clipAsk.load() != L.clipAskSeen) AnswerClip(L, got, text);
}

void X11Backend::ClipboardChanged() {
  if (IsImporting()) return;  // X text being put on the clipboard is not offered back
  own_.head->clipOffer.fetch_add(1);
  if (owner_) {
    wantOffer_ = true;  // read on the display thread only after the wake below
    own_.clipOfferSeen = own_.head->clipOffer.load();
    WakeSelf();
  } else {
    Wake("owner");
  }
}

void X11Backend::ClipboardWanted() {
  if (std::this_thread::get_id() == displayThread_.load() || IsImporting()) return;  // never waits for itself
  uint32_t ask = own_.head->clipAsk.fetch_add(1) + 1;
  if (owner_) WakeSelf();
  else Wake("owner");
  bool got = false;
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  if (owner_) {
    std::unique_lock<std::mutex> g(clipMu_);
    if (!clipCv_.wait_until(g, deadline, [&] { return static_cast<int32_t>(own_.head->clipAnswered.load() - ask) >= 0; })) return;
    got = ownClipGot_;
    text = ownClipText_;
  } else {
    while (static_cast<int32_t>(own_.head->clipAnswered.load() - ask) < 0) {
      if (std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string path = folder_ + "/" + std::to_string(getpid()) + ".clip";
    std::ifstream f(path, std::ios::binary);
    if (f) {
      std::ostringstream s;
      s << f.rdbuf();
      text = s.str();
      got = true;
      f.close();
      unlink(path.c_str());
    }
  }
  if (!got) return;
  SetImporting(true);
  if (OpenClipboard(nullptr)) {
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
      char* d = static_cast<char*>(GlobalLock(h));
      std::memcpy(d, text.c_str(), text.size() + 1);
      GlobalUnlock(h);
      EmptyClipboard();
      SetClipboardData(CF_TEXT, h);
    }
    CloseClipboard();
  }
  SetImporting(false);
}

bool X11Backend::Flush(DWORD timeout) {
  uint64_t target = changed_.fetch_add(1) + 1;
  if (!dirty_.exchange(true)) WakeSelf();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  while (true) {
    if (composedUpTo_.load() >= target) {
      uint32_t p = publishedAtCompose_.load();
      if (static_cast<int32_t>(own_.head->presented.load() - p) >= 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void X11Backend::EndSession() {
  // Every top-level window of every program of the user (EnumWindows walks them all).
  std::vector<HWND> tops;
  EnumWindows([](HWND h, LPARAM lp) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  std::vector<HWND> asked;
  bool ok = true;
  for (HWND h : tops) {
    if (!IsWindow(h)) continue;
    asked.push_back(h);
    if (!SendMessageA(h, WM_QUERYENDSESSION, 0, 0)) {
      ok = false;
      break;
    }
  }
  // Answered: a close from now on asks again (the programs may see it as soon as their
  // WM_ENDSESSION below).
  querySession_ = false;
  for (HWND h : asked) SendMessageA(h, WM_ENDSESSION, ok ? TRUE : FALSE, 0);
  if (!ok) return;
  std::set<std::pair<DWORD, DWORD>> threads;
  for (HWND h : asked) {
    DWORD pid = 0, tid = GetWindowThreadProcessId(h, &pid);
    if (tid && threads.insert({pid, tid}).second) PostMessageA(h, WM_QUIT, 0, 0);
  }
}

}  // namespace

}  // namespace pf::x11

extern "C" PFAPI pf::user::DisplayBackend* pf_display_start(char* why, int max) {
  auto* b = new pf::x11::X11Backend;
  std::string err;
  if (!b->Start(err)) {
    std::snprintf(why, static_cast<size_t>(max), "%s", err.c_str());
    // Kept: a half-started back end may have handed out pointers to itself.
    static auto* failed = new std::vector<pf::x11::X11Backend*>;
    failed->push_back(b);
    return nullptr;
  }
  return b;
}
