// The reader of other programs' selections on a real X server, against an owner that the
// test plays on a connection of its own: it answers each request as the case asks, late,
// wrongly or never. The reader's bounds run on the simulated clock; only the X server's
// own deliveries are waited for, each within a bound.
#include "platform/x11/x11_selection_reader.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/selection_notify.h"
#include "platform/linux/qt_pasteboard.h"
#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::x11 {
namespace {

using Selection = SelectionReader::Selection;
using Formats = SelectionReader::Formats;
using Request = xcb_selection_request_event_t;

// How long the X server may take to deliver anything.
constexpr auto deliveryBound = std::chrono::seconds(5);

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atomOf(xcb_connection_t* c, const std::string& name) {
  Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
      &std::free);
  return reply ? reply->atom : XCB_NONE;
}

// Another program that owns a selection and answers as the test says.
class Owner {
 public:
  explicit Owner(xcb_connection_t* c) : c_(c) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    window_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &mask);
    xcb_flush(c_);
  }
  ~Owner() {
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
  }

  // Owns the selection from a real server time, as a well-behaved owner does.
  void take(const char* selection) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1,
                        "o");
    xcb_flush(c_);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (time == XCB_CURRENT_TIME) {
      Owned<xcb_generic_event_t> e(xcb_wait_for_event(c_), &std::free);
      if (!e) return;
      if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
        time = reinterpret_cast<xcb_property_notify_event_t*>(e.get())->time;
      else
        queued_.push_back(std::move(e));
    }
    xcb_set_selection_owner(c_, window_, atomOf(c_, selection), time);
    xcb_flush(c_);
  }

  // Events of the owner's connection, oldest first; none when nothing came yet.
  Owned<xcb_generic_event_t> poll() {
    if (!queued_.empty()) {
      auto e = std::move(queued_.front());
      queued_.pop_front();
      return e;
    }
    return Owned<xcb_generic_event_t>(xcb_poll_for_event(c_), &std::free);
  }

  std::string name(xcb_atom_t atom) {
    Owned<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr), &std::free);
    return reply ? std::string(xcb_get_atom_name_name(reply.get()),
                               static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())))
                 : std::string();
  }

  // Puts the bytes on the requestor's property and says so; target, property and time
  // may be set to those of another request, as a late or muddled answer carries.
  void answer(const Request& r, const std::string& bytes, xcb_atom_t type = XCB_ATOM_STRING,
              std::uint8_t format = 8) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, type, format,
                        static_cast<std::uint32_t>(bytes.size() / (format / 8)), bytes.data());
    notify(r, r.property);
  }
  void answerTargets(const Request& r, const std::vector<std::string>& names) {
    std::vector<xcb_atom_t> atoms;
    for (const auto& n : names) atoms.push_back(atomOf(c_, n));
    answer(r, std::string(reinterpret_cast<const char*>(atoms.data()), atoms.size() * 4),
           XCB_ATOM_ATOM, 32);
  }
  void refuse(const Request& r) { notify(r, XCB_NONE); }
  void notify(const Request& r, xcb_atom_t property) {
    orlune::testing::tellRequestor(c_, r, property);
  }
  // Starts an answer in steps: the requestor's property changes are watched from here.
  void startPieces(const Request& r, std::size_t total) {
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &mask);
    const auto size = static_cast<std::uint32_t>(total);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, atomOf(c_, "INCR"), 32,
                        1, &size);
    notify(r, r.property);
  }
  void piece(const Request& r, const std::string& bytes) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
    xcb_flush(c_);
  }

  xcb_connection_t* connection() const { return c_; }
  int fd() const { return xcb_get_file_descriptor(c_); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE, window_ = XCB_NONE;
  std::deque<Owned<xcb_generic_event_t>> queued_;
};

class X11SelectionReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = xcb_connect(nullptr, nullptr);
    ownerConnection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(program)) << "the tests need an X server";
    ASSERT_FALSE(xcb_connection_has_error(ownerConnection));
    owner = std::make_unique<Owner>(ownerConnection);
    reader = X11SelectionReader::open(program, dispatch);
    ASSERT_TRUE(reader);
    reader->onNewOwner = [this](Selection s) { newOwners.push_back(s); };
  }
  void TearDown() override {
    reader.reset();
    owner.reset();
    xcb_disconnect(ownerConnection);
    xcb_disconnect(program);
  }

  // Lets the reader take what the server sent and the main queue run, until the
  // condition holds or the server had long enough to deliver.
  bool until(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + deliveryBound;
    for (;;) {
      reader->processEvents();
      dispatch.runUntilIdle();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      pollfd fds[] = {{reader->fileDescriptor(), POLLIN, 0}, {owner->fd(), POLLIN, 0}};
      ::poll(fds, 2, 10);
    }
  }
  // The next request the owner gets, with the target's name.
  std::optional<Request> nextRequest(std::string* target = nullptr) {
    std::optional<Request> request;
    until([&] {
      while (auto e = owner->poll()) {
        if ((e->response_type & 0x7f) != XCB_SELECTION_REQUEST) continue;
        request = *reinterpret_cast<Request*>(e.get());
        return true;
      }
      return false;
    });
    if (request && target) *target = owner->name(request->target);
    return request;
  }
  // Whether the owner gets no request while the reader takes all there is.
  bool noRequest() {
    xcb_aux_sync();
    reader->processEvents();
    dispatch.runUntilIdle();
    while (auto e = owner->poll())
      if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) return false;
    return true;
  }
  // A round trip of each connection: what they sent has reached the server.
  void xcb_aux_sync() {
    for (xcb_connection_t* c : {program, ownerConnection})
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  // Starts a read of the selection; the answer goes to answered.
  void read(Selection selection = Selection::clipboard, bool images = true) {
    answered.reset();
    answers = 0;
    reader->read(selection, images, [this](std::optional<Formats> f) {
      answered = std::move(f);
      ++answers;
    });
  }
  // Takes the selection for the owner and reads it: the request for its list of formats.
  std::optional<Request> startRead(Selection selection = Selection::clipboard, bool images = true) {
    owner->take(selection == Selection::clipboard ? "CLIPBOARD" : "PRIMARY");
    if (!until([&] { return !newOwners.empty(); })) {
      ADD_FAILURE() << "the reader was not told of the new owner";
      return std::nullopt;
    }
    newOwners.clear();
    read(selection, images);
    std::string target;
    auto list = nextRequest(&target);
    if (!list || target != "TARGETS") {
      ADD_FAILURE() << "no request for the list of formats, but " << (list ? target : "none");
      return std::nullopt;
    }
    return list;
  }
  // ... and answers that list.
  std::optional<Request> readOffering(const std::vector<std::string>& targets) {
    auto list = startRead();
    if (list) owner->answerTargets(*list, targets);
    return list;
  }
  bool gotAnswer() {
    return until([&] { return answers > 0; });
  }

  sim::SimDispatch dispatch;
  xcb_connection_t* program = nullptr;
  xcb_connection_t* ownerConnection = nullptr;
  std::unique_ptr<Owner> owner;
  std::unique_ptr<X11SelectionReader> reader;
  std::vector<Selection> newOwners;
  std::optional<Formats> answered;
  int answers = 0;
};

TEST_F(X11SelectionReaderTest, ReadsTheListOfFormatsThenWhatItChoosesAtTheOwnersTime) {
  auto list = readOffering({"TARGETS", "TIMESTAMP", "text/html", "UTF8_STRING", "STRING"});
  ASSERT_TRUE(list);
  // Asked at the time the server gave for the new owner, never at "current time".
  EXPECT_NE(list->time, XCB_CURRENT_TIME);
  std::string target;
  auto text = nextRequest(&target);
  ASSERT_TRUE(text);
  EXPECT_EQ(target, "UTF8_STRING");
  EXPECT_NE(text->property, list->property);  // each request through a property of its own
  owner->answer(*text, "plain words", atomOf(ownerConnection, "UTF8_STRING"));
  auto html = nextRequest(&target);
  ASSERT_TRUE(html);
  EXPECT_EQ(target, "text/html");
  owner->answer(*html, "<b>plain</b>");
  ASSERT_TRUE(gotAnswer());
  EXPECT_EQ(answered, (Formats{{"UTF8_STRING", "plain words"}, {"text/html", "<b>plain</b>"}}));
  EXPECT_TRUE(noRequest());
}

// The hint comes first. A secret's text is still read, for an expansion to give it back,
// and comes marked so that the history never keeps it; a hint refused counts as a secret.
TEST_F(X11SelectionReaderTest, TheHintIsReadBeforeAnythingElseAndMarksASecret) {
  struct Case {
    const char* hint;  // absent: refused
    bool secret;
  };
  for (const Case& c : {Case{"secret", true}, Case{" Secret\n", true}, Case{"SECRET", true},
                        Case{nullptr, true}, Case{"public", false}, Case{"", false}}) {
    const std::string what = c.hint ? c.hint : "(refused)";
    ASSERT_TRUE(readOffering({"TARGETS", "UTF8_STRING", "x-kde-passwordManagerHint"})) << what;
    std::string target;
    auto hint = nextRequest(&target);
    ASSERT_TRUE(hint) << what;
    EXPECT_EQ(target, "x-kde-passwordManagerHint") << what;
    if (c.hint)
      owner->answer(*hint, c.hint);
    else
      owner->refuse(*hint);
    auto text = nextRequest(&target);
    ASSERT_TRUE(text) << what;
    EXPECT_EQ(target, "UTF8_STRING") << what;
    owner->answer(*text, "words");
    ASSERT_TRUE(gotAnswer()) << what;
    Formats expected{{"UTF8_STRING", "words"}};
    if (c.secret) expected.insert(expected.begin(), {"x-kde-passwordManagerHint", "secret"});
    EXPECT_EQ(answered, expected) << what;
    EXPECT_TRUE(noRequest()) << what;
  }
}

// An owner that has frozen costs one bound and no more requests: without a list or
// hint nothing of the copy is known; a text not answered ends the read with what came.
TEST_F(X11SelectionReaderTest, AnOwnerThatStopsAnsweringIsGivenUpAtTheBound) {
  struct Case {
    const char* what;
    int answered;  // requests answered before the owner freezes
    std::optional<Formats> result;
  };
  const Case cases[] = {
      {"no list of formats", 0, std::nullopt},
      {"no hint", 1, std::nullopt},
      {"no picture", 2, Formats{}},
      {"no text after the picture", 3, Formats{{"image/png", "PNG"}}},
  };
  for (const Case& c : cases) {
    auto request = startRead();
    ASSERT_TRUE(request) << c.what;
    std::string target = "TARGETS";
    for (int i = 0; i < c.answered; ++i) {
      if (target == "TARGETS")
        owner->answerTargets(*request, {"UTF8_STRING", "image/png", "x-kde-passwordManagerHint"});
      else
        owner->answer(*request, target == "image/png" ? "PNG" : "public");
      request = nextRequest(&target);
      ASSERT_TRUE(request) << c.what;
    }
    // The request after the last one answered goes unanswered.
    dispatch.advance(X11SelectionReader::bound * 0.99);
    EXPECT_TRUE(noRequest()) << c.what;
    EXPECT_EQ(answers, 0) << c.what << ": given up before the bound";
    dispatch.advance(X11SelectionReader::bound * 0.02);
    ASSERT_TRUE(gotAnswer()) << c.what;
    EXPECT_EQ(answered, c.result) << c.what;
    EXPECT_TRUE(noRequest()) << c.what << ": a frozen owner was asked again";
  }
}

// The late answer to an earlier request, or a muddled one, is never taken for the
// answer to the request under way.
TEST_F(X11SelectionReaderTest, AnAnswerCountsOnlyForTheRequestItAnswers) {
  struct Case {
    const char* what;
    std::function<Request(Request text, const Request& list)> muddle;
  };
  const Case cases[] = {
      {"the list's answer again", [](Request, const Request& list) { return list; }},
      {"another target",
       [](Request r, const Request&) {
         r.target = XCB_ATOM_STRING;
         return r;
       }},
      {"another time",
       [](Request r, const Request&) {
         r.time -= 1;
         return r;
       }},
      {"another property",
       [](Request r, const Request& list) {
         r.property = list.property;
         return r;
       }},
  };
  for (const Case& c : cases) {
    auto list = readOffering({"TARGETS", "UTF8_STRING"});
    ASSERT_TRUE(list) << c.what;
    auto text = nextRequest();
    ASSERT_TRUE(text) << c.what;
    const Request muddled = c.muddle(*text, *list);
    // Bytes of a list of formats, where the text would go.
    owner->answer(muddled, "\x04\x00\x00\x00", XCB_ATOM_ATOM, 32);
    EXPECT_TRUE(noRequest()) << c.what;
    EXPECT_EQ(answers, 0) << c.what << ": a muddled answer was taken";
    owner->answer(*text, "the text");
    ASSERT_TRUE(gotAnswer()) << c.what;
    EXPECT_EQ(answered, (Formats{{"UTF8_STRING", "the text"}})) << c.what;
  }

  // An answer past the bound belongs to a read given up: the next read does not take it.
  auto list = readOffering({"TARGETS", "UTF8_STRING"});
  ASSERT_TRUE(list);
  auto late = nextRequest();
  ASSERT_TRUE(late);
  dispatch.advance(X11SelectionReader::bound);
  ASSERT_TRUE(gotAnswer());
  EXPECT_EQ(answered, Formats{});
  read();
  auto again = nextRequest();
  ASSERT_TRUE(again);
  owner->answer(*late, "late text");
  EXPECT_TRUE(noRequest());
  EXPECT_EQ(answers, 0);
  owner->answerTargets(*again, {"TARGETS"});
  ASSERT_TRUE(gotAnswer());
  EXPECT_EQ(answered, Formats{});
}

TEST_F(X11SelectionReaderTest, ATransferInStepsHasItsBoundForEachStep) {
  // Three megabytes in pieces, each well within the bound, all of them past it.
  const std::string text(3 << 20, 'x');
  constexpr std::size_t pieceSize = 128 << 10;
  auto list = readOffering({"TARGETS", "UTF8_STRING"});
  ASSERT_TRUE(list);
  auto request = nextRequest();
  ASSERT_TRUE(request);
  // Waits until the reader has taken the last piece (deleted the property).
  auto pieceTaken = [&] {
    return until([&] {
      while (auto e = owner->poll()) {
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
        const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
        if (p->window == request->requestor && p->atom == request->property &&
            p->state == XCB_PROPERTY_DELETE)
          return true;
      }
      return false;
    });
  };
  owner->startPieces(*request, text.size());
  ASSERT_TRUE(pieceTaken());
  for (std::size_t at = 0; at < text.size(); at += pieceSize) {
    dispatch.advance(X11SelectionReader::bound * 0.9);
    owner->piece(*request, text.substr(at, pieceSize));
    ASSERT_TRUE(pieceTaken()) << "piece at " << at;
  }
  EXPECT_EQ(answers, 0);
  owner->piece(*request, "");
  ASSERT_TRUE(gotAnswer());
  ASSERT_TRUE(answered);
  ASSERT_EQ(answered->size(), 1u);
  EXPECT_EQ(answered->front().second.size(), text.size());
  EXPECT_EQ(answered->front().second, text);

  // A transfer that stops half-way is given up one bound after its last piece.
  ASSERT_TRUE(readOffering({"TARGETS", "UTF8_STRING"}));
  request = nextRequest();
  ASSERT_TRUE(request);
  owner->startPieces(*request, text.size());
  ASSERT_TRUE(pieceTaken());
  owner->piece(*request, text.substr(0, pieceSize));
  ASSERT_TRUE(pieceTaken());
  dispatch.advance(X11SelectionReader::bound * 0.99);
  EXPECT_TRUE(noRequest());
  EXPECT_EQ(answers, 0);
  dispatch.advance(X11SelectionReader::bound * 0.02);
  ASSERT_TRUE(gotAnswer());
  EXPECT_EQ(answered, Formats{});
}

TEST_F(X11SelectionReaderTest, TellsOfOtherProgramsOwnersOnlyAndReadsThePrimaryWithoutPictures) {
  owner->take("PRIMARY");
  ASSERT_TRUE(until([&] { return !newOwners.empty(); }));
  EXPECT_EQ(newOwners, std::vector<Selection>{Selection::primary});
  newOwners.clear();
  read(Selection::primary, false);
  std::string target;
  auto list = nextRequest(&target);
  ASSERT_TRUE(list);
  owner->answerTargets(*list, {"TARGETS", "image/png", "UTF8_STRING"});
  auto text = nextRequest(&target);
  ASSERT_TRUE(text);
  EXPECT_EQ(target, "UTF8_STRING");
  owner->answer(*text, "selected");
  ASSERT_TRUE(gotAnswer());
  EXPECT_EQ(answered, (Formats{{"UTF8_STRING", "selected"}}));

  // The program's own connection taking the clipboard is no other program's copy: the
  // first notice after it is of the next other program's.
  Owner programs(program);
  programs.take("CLIPBOARD");
  owner->take("PRIMARY");
  ASSERT_TRUE(until([&] { return !newOwners.empty(); }));
  EXPECT_EQ(newOwners, std::vector<Selection>{Selection::primary});
}

// The pasteboard over the reader: reading another program's copy, as a snapshot before
// an expansion does, or lending the primary selection for a terminal's paste, never asks
// the owner through Qt, which would wait for an owner that has frozen.
class X11SelectionPasteboardTest : public X11SelectionReaderTest {
 protected:
  void SetUp() override {
    X11SelectionReaderTest::SetUp();
    ASSERT_NE(QNativeConnection(), nullptr) << "the tests need Qt on the X server";
    // The program's own connection is Qt's, as live.
    reader = X11SelectionReader::open(QNativeConnection(), dispatch);
    ASSERT_TRUE(reader);
  }
  // Whether a request came from the program's own (Qt's) windows.
  bool askedThroughQt() {
    const auto* setup = xcb_get_setup(QNativeConnection());
    bool asked = false;
    xcb_aux_sync();
    while (auto e = owner->poll()) {
      if ((e->response_type & 0x7f) != XCB_SELECTION_REQUEST) continue;
      const auto* r = reinterpret_cast<Request*>(e.get());
      asked |= (r->requestor & ~setup->resource_id_mask) == setup->resource_id_base;
    }
    return asked;
  }
  static xcb_connection_t* QNativeConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
  }
};

TEST_F(X11SelectionPasteboardTest, AFrozenOwnersContentsAreNeverWaitedFor) {
  QtPasteboard pasteboard;
  pasteboard.setSelectionReader(reader.get());
  dispatch.runUntilIdle();
  for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
    owner->take(selection);
    // The reader asks for the list of formats; the owner never answers.
    ASSERT_TRUE(nextRequest()) << selection;
  }
  EXPECT_TRUE(pasteboard.items().empty());
  EXPECT_TRUE(pasteboard.types().empty());
  // A terminal's paste lends the primary selection: the person's is not asked for.
  pasteboard.setString("pasted", pasteboard_type::string);
  pasteboard.lendPrimarySelection();
  EXPECT_FALSE(askedThroughQt());
  EXPECT_TRUE(pasteboard.givePrimarySelectionBack(1, true));
}

}  // namespace
}  // namespace orlune::platform::x11
