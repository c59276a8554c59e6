// The switch as the person sees it, beside the window manager's own: Super+Tab until the
// switcher panel is mapped, and Super's release until the other window is active, each
// measured against openbox's Alt+Tab (its NextWindow action with its dialog) in the same
// run, on the same server. Run it through bench/switch_vs_openbox.sh, which starts a
// private Xvfb and openbox with the Alt+Tab binding. Each iteration times both programs;
// the manual time is orlune's, and the counters give both and their ratio. The
// environment's ORLUNE_PROGRAM names another build of the program to measure (an
// earlier one, for figures before and after a change); ORLUNE_RELEASE_AFTER_MS holds the
// modifier that long after the panel or dialog is mapped before letting it go (0: at once,
// while both programs are still drawing what they just mapped).
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : XCB_NONE;
  std::free(r);
  return atom;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A child process with its standard output and error in files of the work folder.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

bool waitFor(const std::function<bool()>& condition, double seconds = 20) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class Desktop {
 public:
  Desktop() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    symbols_ = xcb_key_symbols_alloc(c_);
    activeAtom_ = intern(c_, "_NET_ACTIVE_WINDOW");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);

    const char* tmp = std::getenv("TMPDIR");
    work_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/orlune-switch-bench.XXXXXX";
    std::vector<char> name(work_.begin(), work_.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return;
    work_ = name.data();
    made_ = true;
    for (const char* sub : {"home", "config", "config/orlune", "data", "cache", "state", "runtime"}) {
      mkdir((work_ + "/" + sub).c_str(), 0700);
    }
    setenv("HOME", (work_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work_ + "/cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (work_ + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (work_ + "/runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_SESSION_TYPE", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");

    // Two window commands with shortcuts, as a person who uses them has: their hot keys
    // stay registered across every switch.
    {
      const std::string settings = work_ + "/config/orlune/defaults.json";
      std::ofstream out(settings);
      out << R"({"format": "orlune-defaults", "version": 1, "values": {)"
          << R"("windowCommandShortcuts": {"dictionary": {)"
          << R"("leftHalf": {"array": [{"int": 123}, {"int": 786432}]},)"
          << R"("maximize": {"array": [{"int": 36}, {"int": 786432}]}}}}})";
      out.close();
      chmod(settings.c_str(), 0600);
    }
    alpha_ = startWindow("Alpha");
    beta_ = startWindow("Beta");
    if (!alpha_ || !beta_) return;
    const char* program = std::getenv("ORLUNE_PROGRAM");
    orlune_ = spawn({program && *program ? program : ORLUNE_PROGRAM}, work_ + "/orlune.err");
    if (!waitFor([&] { return readFile(work_ + "/orlune.err").find("orlune: running") != std::string::npos; })) {
      std::fprintf(stderr, "orlune did not start:\n%s\n", readFile(work_ + "/orlune.err").c_str());
      return;
    }
    activate(alpha_);
    activate(beta_);
    ready_ = active() == beta_;
  }

  ~Desktop() {
    for (pid_t pid : children_) kill(pid, SIGTERM);
    if (orlune_ > 0) kill(orlune_, SIGTERM);
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
    if (orlune_ > 0) waitpid(orlune_, nullptr, 0);
    if (symbols_) xcb_key_symbols_free(symbols_);
    if (c_) xcb_disconnect(c_);
    std::error_code ignored;
    if (made_) std::filesystem::remove_all(work_, ignored);
  }

  bool ready() const { return ready_; }
  std::string problem() const { return readFile(work_ + "/orlune.err"); }

  struct Times {
    double shown = 0;      // the chord's press to the panel or dialog mapped
    double activated = 0;  // the modifier's release to the other window active
  };

  // One switch with the modifier (Super for orlune, Alt for openbox); empty on a timeout.
  std::optional<Times> cycle(xcb_keysym_t modifier) {
    const xcb_window_t before = active();
    const xcb_window_t after = before == alpha_ ? beta_ : alpha_;
    drain();
    Times times;
    key(modifier, true);
    key(XK_Tab, true);
    key(XK_Tab, false);
    xcb_flush(c_);
    auto start = Clock::now();
    std::optional<xcb_window_t> shown = waitEvent([&](xcb_generic_event_t* e) -> std::optional<xcb_window_t> {
      if ((e->response_type & 0x7f) != XCB_MAP_NOTIFY) return std::nullopt;
      return reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
    });
    times.shown = std::chrono::duration<double>(Clock::now() - start).count();
    if (releaseAfter_.count() > 0) std::this_thread::sleep_for(releaseAfter_);
    key(modifier, false);
    xcb_flush(c_);
    start = Clock::now();
    std::optional<xcb_window_t> switched = waitEvent([&](xcb_generic_event_t* e) -> std::optional<xcb_window_t> {
      if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return std::nullopt;
      auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
      if (p->atom != activeAtom_ || active() != after) return std::nullopt;
      return after;
    });
    times.activated = std::chrono::duration<double>(Clock::now() - start).count();
    // Lets both programs finish what follows a switch before the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (!shown || !switched) {
      if (active() != after) activate(after);
      return std::nullopt;
    }
    return times;
  }

 private:
  xcb_window_t startWindow(const char* name) {
    const std::string out = work_ + "/" + name;
    children_.push_back(spawn({ORLUNE_TEST_WINDOW, name}, out));
    xcb_window_t id = 0;
    waitFor([&] {
      const std::string text = readFile(out);
      const auto at = text.find("ready ");
      if (at == std::string::npos) return false;
      id = static_cast<xcb_window_t>(std::stoul(text.substr(at + 6)));
      return true;
    });
    return id;
  }

  xcb_window_t active() {
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t w = 0;
    if (r && xcb_get_property_value_length(r) >= 4) w = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return w;
  }

  void activate(xcb_window_t window) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = activeAtom_;
    m.data.data32[0] = 2;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
    waitFor([&] { return active() == window; }, 5);
  }

  void key(xcb_keysym_t symbol, bool press) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, symbol);
    if (!codes) return;
    xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(codes);
  }

  void drain() {
    xcb_flush(c_);
    while (auto* e = xcb_poll_for_event(c_)) std::free(e);
  }

  template <class F>
  std::optional<xcb_window_t> waitEvent(F match) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        // A short wait on the socket; no busy loop while the programs work.
        fd_set fds;
        FD_ZERO(&fds);
        const int fd = xcb_get_file_descriptor(c_);
        FD_SET(fd, &fds);
        timeval tv{0, 2000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
        continue;
      }
      auto found = match(e);
      std::free(e);
      if (found) return found;
    }
    return std::nullopt;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_key_symbols_t* symbols_ = nullptr;
  xcb_atom_t activeAtom_ = XCB_NONE;
  const std::chrono::milliseconds releaseAfter_{[] {
    const char* wait = std::getenv("ORLUNE_RELEASE_AFTER_MS");
    return wait ? std::atoi(wait) : 0;
  }()};
  std::string work_;
  std::vector<pid_t> children_;
  pid_t orlune_ = -1;
  xcb_window_t alpha_ = 0, beta_ = 0;
  bool made_ = false;
  bool ready_ = false;
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// road: 0 the panel shown, 1 the other window active. The counters are the medians of
// the iterations and their ratio.
void switchRoad(benchmark::State& state, int road) {
  Desktop& d = desktop();
  if (!d.ready()) {
    state.SkipWithError(("the desktop did not come up: " + d.problem()).c_str());
    return;
  }
  std::vector<double> own, openbox;
  std::int64_t missed = 0;
  for (auto _ : state) {
    auto ob = d.cycle(XK_Alt_L);
    auto ours = d.cycle(XK_Super_L);
    if (!ob || !ours) {
      ++missed;
      state.SetIterationTime(0);
      continue;
    }
    own.push_back(road == 0 ? ours->shown : ours->activated);
    openbox.push_back(road == 0 ? ob->shown : ob->activated);
    state.SetIterationTime(own.back());
  }
  const double o = median(own), b = median(openbox);
  state.counters["orlune_ms"] = o * 1e3;
  state.counters["openbox_ms"] = b * 1e3;
  state.counters["ratio"] = b > 0 ? o / b : 0;
  state.counters["missed"] = static_cast<double>(missed);
}

void BM_SuperTabToPanelMapped(benchmark::State& state) { switchRoad(state, 0); }
void BM_ReleaseToOtherWindowActive(benchmark::State& state) { switchRoad(state, 1); }

BENCHMARK(BM_SuperTabToPanelMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ReleaseToOtherWindowActive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
