// What the live tests ask of a window's shape, and a stand-in compositing manager.
//   orlune-shape-probe shape WINDOW   prints "rectangles N corner C centre M": the number
//     of rectangles of the window's bounding shape, and whether its top-left pixel and
//     its centre lie inside the shape (1) or not (0); an unshaped window is one
//     rectangle covering it.
//   orlune-shape-probe compositor     owns _NET_WM_CM_S<screen>, as a compositing
//     manager does, prints "owning" and keeps it until killed.
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool inside(const xcb_rectangle_t* r, int n, int x, int y) {
  for (int i = 0; i < n; ++i)
    if (x >= r[i].x && x < r[i].x + r[i].width && y >= r[i].y && y < r[i].y + r[i].height)
      return true;
  return false;
}

int shape(xcb_connection_t* c, xcb_window_t window) {
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  auto* rects = xcb_shape_get_rectangles_reply(
      c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr);
  if (!geometry || !rects) {
    std::printf("no such window\n");
    return 1;
  }
  const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rects);
  const int n = xcb_shape_get_rectangles_rectangles_length(rects);
  std::printf("rectangles %d corner %d centre %d\n", n, inside(r, n, 0, 0) ? 1 : 0,
              inside(r, n, geometry->width / 2, geometry->height / 2) ? 1 : 0);
  std::free(geometry);
  std::free(rects);
  return 0;
}

int compositor(xcb_connection_t* c, int screenNumber) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
  auto* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return 1;
  const xcb_window_t owner = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, it.data->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
  auto* now = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
  const bool owning = now && now->owner == owner;
  std::free(now);
  std::free(atom);
  if (!owning) return 1;
  std::printf("owning\n");
  std::fflush(stdout);
  // Held until killed; the server gives the selection up with the connection.
  while (auto* event = xcb_wait_for_event(c)) std::free(event);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(c) || argc < 2) return 2;
  int result = 2;
  if (std::strcmp(argv[1], "shape") == 0 && argc > 2)
    result = shape(c, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
  else if (std::strcmp(argv[1], "compositor") == 0)
    result = compositor(c, screen);
  xcb_disconnect(c);
  return result;
}
