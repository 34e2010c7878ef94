/*
 * Serves the desktop window system over an X11 connection. It lists, raises and asks to close
 * other programs' top-level windows; tells the window manager how to treat this program's windows
 * through the window-type and Motif hints properties; reads the frame the window manager put
 * around them; and finds the tray host and the panel a docked icon sits in. Every request goes
 * through the X11Connection in x11_, and xcb replies are freed once read. Window lists come from
 * the window manager's published client lists, else from the root's mapped children. Two free
 * functions sort the toolkit's native events into frame-extents changes and real focus-ins.
 */
#include "platform/ui/windowsystem/X11WindowSystem.h"

#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"

namespace platform::ui_detail {

namespace {

// Left, right, top and bottom, as the window manager sets them on the framed window.
constexpr char kFrameExtentsName[] = "_NET_FRAME_EXTENTS";
// Upper bound on one side of a frame, in pixels; GetFrameExtents turns down a property with any
// larger value.
constexpr std::uint32_t kLargestFrameSide = 4096;

// The Motif window manager hints: which fields count, then the functions offered and
// the decorations drawn, each a set of bits.
constexpr char kMotifHintsName[] = "_MOTIF_WM_HINTS";
// Bits of the hints' first word: with both set, the window manager reads the functions and
// decorations words that follow.
constexpr std::uint32_t kMotifFunctionsGiven = 1, kMotifDecorationsGiven = 2;
// Function bits, what the user may do with the window; DescribeWindow always grants move.
constexpr std::uint32_t kMotifResize = 2, kMotifMove = 4, kMotifMinimise = 8, kMotifMaximise = 16, kMotifClose = 32;
// Decoration bits, what the window manager draws; border and title always, the others as the title
// bar has them.
constexpr std::uint32_t kMotifBorder = 2, kMotifResizeHandles = 4, kMotifTitle = 8, kMotifMenu = 16,
                        kMotifMinimiseButton = 32, kMotifMaximiseButton = 64;

// Reads a property's raw bytes as window ids in host order and drops a trailing partial id: 10
// bytes with 4-byte ids give 2 windows, and no bytes give an empty list without a copy.
std::vector<xcb_window_t> WindowList(const std::string& bytes) {
  std::vector<xcb_window_t> windows(bytes.size() / sizeof(xcb_window_t));
  if (!windows.empty()) std::memcpy(windows.data(), bytes.data(), windows.size() * sizeof(xcb_window_t));
  return windows;
}

// Keeps no state of its own beyond the connection, so each call asks the server afresh.
class X11WindowSystem : public DesktopWindowSystem {
 public:
  explicit X11WindowSystem(X11Connection connection) : x11_(std::move(connection)) {}

  // Walks the bottom-to-top list from its end, so the topmost comes first. Windows whose
  // _NET_WM_PID is this process are dropped; a window without the property keeps processId 0 and
  // stays. The title is _NET_WM_NAME as UTF-8, else the older WM_NAME of any type.
  std::vector<OtherWindow> OtherProgramsWindows() override {
    std::vector<OtherWindow> result;
    std::vector<xcb_window_t> windows = ClientWindows();
    xcb_atom_t netName = x11_.Atom("_NET_WM_NAME");
    xcb_atom_t utf8 = x11_.Atom("UTF8_STRING");
    xcb_atom_t netPid = x11_.Atom("_NET_WM_PID");
    std::uint32_t self = static_cast<std::uint32_t>(getpid());
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      OtherWindow entry;
      entry.x11Window = *it;
      // A property shorter than 4 bytes leaves processId at 0.
      if (auto pid = x11_.Property(*it, netPid, XCB_ATOM_CARDINAL); pid && pid->size() >= 4) {
        std::memcpy(&entry.processId, pid->data(), 4);
      }
      if (entry.processId == self) continue;
      if (auto name = x11_.Property(*it, netName, utf8)) {
        entry.title = Utf8ToWide(*name);
      } else if (auto legacy = x11_.Property(*it, XCB_ATOM_WM_NAME, XCB_ATOM_ANY)) {
        entry.title = Utf8ToWide(*legacy);
      }
      result.push_back(entry);
    }
    return result;
  }

  // With a window manager, asks it through a _NET_ACTIVE_WINDOW client message to the root, then
  // restacks the window above its siblings. Without one, restacks and, if that worked, gives the
  // window the input focus itself, reverting to the pointer's root if the window goes away.
  bool BringToFront(std::uint32_t window) override {
    xcb_connection_t* connection = x11_.Get();
    // A published client list is what counts as a running window manager.
    const bool managed = ManagedWindows().has_value();
    if (managed) {
      // Source 2 (a pager) asks the window manager to honour the request.
      xcb_client_message_event_t event;
      // Zeroed so the unused data words go out as 0.
      std::memset(&event, 0, sizeof(event));
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = window;
      event.type = x11_.Atom("_NET_ACTIVE_WINDOW");
      event.data.data32[0] = 2;
      event.data.data32[1] = XCB_CURRENT_TIME;
      // Sent to the root with the substructure masks, where window managers listen for such
      // requests; propagate is off.
      xcb_void_cookie_t cookie = xcb_send_event_checked(
          connection, 0, x11_.Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
          reinterpret_cast<const char*>(&event));
      // Checking the cookie waits for the server's answer; a failed send returns false before any
      // restack.
      xcb_generic_error_t* error = xcb_request_check(connection, cookie);
      std::free(error);
      if (error != nullptr) return false;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_void_cookie_t raise = xcb_configure_window_checked(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_generic_error_t* raiseError = xcb_request_check(connection, raise);
    bool raised = raiseError == nullptr;
    std::free(raiseError);
    // Without a window manager nobody else moves the focus; the focus request's error is read and
    // dropped.
    if (!managed && raised) {
      xcb_void_cookie_t focus =
          xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
      std::free(xcb_request_check(connection, focus));
    }
    // Pushes out anything still buffered before returning.
    xcb_flush(connection);
    // With a manager, true once its request went out, whatever the direct raise did; without one,
    // only when the raise succeeded.
    return raised || managed;
  }

  // Sends WM_DELETE_WINDOW inside a WM_PROTOCOLS client message straight to the window, as ICCCM
  // has a close asked for; the program may still refuse to close.
  bool RequestClose(std::uint32_t window) override {
    // A window that takes the request names WM_DELETE_WINDOW in WM_PROTOCOLS, so both
    // atoms exist wherever the request can be answered.
    xcb_atom_t protocols = x11_.Atom("WM_PROTOCOLS");
    xcb_atom_t deleteWindow = x11_.Atom("WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With no event mask the server delivers the event to the client that made the window.
    xcb_void_cookie_t cookie =
        xcb_send_event_checked(x11_.Get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* error = xcb_request_check(x11_.Get(), cookie);
    // True when the server took the send, not when the window closed.
    bool sent = error == nullptr;
    std::free(error);
    xcb_flush(x11_.Get());
    return sent;
  }

  bool SetTransientOwner(QWidget& frame, std::unique_ptr<QWindow>& externalOwner, std::uint32_t owner) override {
    // The toolkit names a transient parent to the window manager only for dialogs.
    if (!frame.testAttribute(Qt::WA_WState_Created)) {
      // The type bits become Dialog and the other flags stay; a widget whose native window already
      // exists keeps its type.
      frame.setWindowFlags((frame.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    frame.winId();  // the native window must exist to carry the owner
    QWindow* native = frame.windowHandle();
    if (native == nullptr) return false;
    // The wrapper for the foreign window replaces any earlier one in externalOwner; a failed wrap
    // gives false and leaves the dialog without an owner set here.
    externalOwner.reset(QWindow::fromWinId(owner));
    if (!externalOwner) return false;
    native->setTransientParent(externalOwner.get());
    return true;
  }

  // Writes two properties on the frame's native window: the window type, replaced by normal alone,
  // and the five-word Motif hints built from the title bar. Nothing is written before the native
  // window exists.
  void DescribeWindow(QWidget& frame, const TitleBar& titleBar) override {
    const auto window = static_cast<xcb_window_t>(frame.internalWinId());
    const xcb_atom_t motifHints = x11_.Atom(kMotifHintsName);
    const xcb_atom_t typeProperty = x11_.Atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = x11_.Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    // The toolkit makes these atoms at its start.
    if (window == 0 || motifHints == XCB_ATOM_NONE || typeProperty == XCB_ATOM_NONE || normal == XCB_ATOM_NONE) return;
    // Normal, also for a window with an owner: the window managers leave a dialog that
    // has one out of their task lists, and stack a window above its owner all the same.
    xcb_change_property(x11_.Get(), XCB_PROP_MODE_REPLACE, window, typeProperty, XCB_ATOM_ATOM, 32, 1, &normal);
    // Move, border and title are always granted; each title-bar part adds its function and
    // decoration together. With closeBox and sizingBorder alone, functions are 4|32|2 = 38 and
    // decorations 2|8|16|4 = 30.
    std::uint32_t functions = kMotifMove;
    std::uint32_t decorations = kMotifBorder | kMotifTitle;
    const struct {
      bool has;
      std::uint32_t function, decoration;
    } parts[] = {{titleBar.closeBox, kMotifClose, kMotifMenu},
                 {titleBar.minimiseBox, kMotifMinimise, kMotifMinimiseButton},
                 {titleBar.maximiseBox, kMotifMaximise, kMotifMaximiseButton},
                 {titleBar.sizingBorder, kMotifResize, kMotifResizeHandles}};
    for (const auto& part : parts) {
      if (!part.has) continue;
      functions |= part.function;
      decorations |= part.decoration;
    }
    // Flags, functions, decorations, then input mode and status left at 0.
    const std::uint32_t hints[5] = {kMotifFunctionsGiven | kMotifDecorationsGiven, functions, decorations, 0, 0};
    // The property's type is its own atom, as Motif hints are written; replace mode overwrites
    // whatever the toolkit put there.
    xcb_change_property(x11_.Get(), XCB_PROP_MODE_REPLACE, window, motifHints, motifHints, 32, 5, hints);
  }

  // Reads _NET_FRAME_EXTENTS as exactly four 32-bit cardinals, left, right, top, bottom. A missing
  // property, a different length or any side above kLargestFrameSide gives false and leaves
  // extents untouched.
  bool GetFrameExtents(std::uint64_t nativeWindow, FrameExtents& extents) override {
    if (nativeWindow == 0) return false;
    const auto bytes =
        x11_.Property(static_cast<xcb_window_t>(nativeWindow), x11_.Atom(kFrameExtentsName), XCB_ATOM_CARDINAL);
    std::uint32_t values[4];
    if (!bytes || bytes->size() != sizeof values) return false;
    std::memcpy(values, bytes->data(), sizeof values);
    // A side thicker than any screen is no frame but a broken property.
    for (std::uint32_t value : values) {
      if (value > kLargestFrameSide) return false;
    }
    extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                           static_cast<int>(values[3])};
    return true;
  }

  // The tray host is the owner of the selection named after the screen, _NET_SYSTEM_TRAY_S0 on
  // screen 0; none when nobody owns it or the query fails.
  std::uint64_t TrayHost() override {
    std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x11_.ScreenNumber());
    xcb_atom_t selection = x11_.Atom(name.c_str());
    if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;  // nobody ever made the name: no host
    xcb_connection_t* connection = x11_.Get();
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (owner == nullptr) return XCB_WINDOW_NONE;
    xcb_window_t window = owner->owner;
    std::free(owner);
    return window;
  }

  // Docked means the window's parent is not the root, so another window has taken it in, and it is
  // viewable; a gone window has no parent and gives false.
  bool IsDocked(std::uint64_t nativeWindow) override {
    if (nativeWindow == 0) return false;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t parent = ParentOf(static_cast<xcb_window_t>(nativeWindow), root);
    return parent != XCB_WINDOW_NONE && parent != root && IsViewable(static_cast<xcb_window_t>(nativeWindow));
  }

  bool ScreenRect(std::uint64_t nativeWindow, Rect& rect) override {
    return nativeWindow != 0 && WindowScreenRect(static_cast<xcb_window_t>(nativeWindow), rect);
  }

  // First the panel around any docked icon, in the list's order; then the panel holding the tray
  // host's window; false when neither yields a panel.
  bool NotificationAreaRect(const std::vector<std::uint64_t>& iconWindows, Rect& rect) override {
    for (std::uint64_t icon : iconWindows) {
      if (IsDocked(icon) && PanelRect(static_cast<xcb_window_t>(icon), rect)) return true;
    }
    std::uint64_t owner = TrayHost();
    return owner != XCB_WINDOW_NONE && PanelRect(static_cast<xcb_window_t>(owner), rect);
  }

 private:
  // Bottom-to-top list of the desktop's top-level windows as a window manager publishes
  // it; nothing when no window manager runs.
  std::optional<std::vector<xcb_window_t>> ManagedWindows() const {
    // The stacking list first, for its bottom-to-top order; the plain list, in mapping order, only
    // when that is missing. A property present but empty still counts as a window manager.
    for (const char* name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
      if (auto bytes = x11_.Property(x11_.Root(), x11_.Atom(name), XCB_ATOM_WINDOW)) return WindowList(*bytes);
    }
    return std::nullopt;
  }

  // Bottom-to-top list of the desktop's top-level windows.
  std::vector<xcb_window_t> ClientWindows() const {
    // The managed list whenever there is one, even an empty one.
    if (auto managed = ManagedWindows()) return *managed;
    // No window manager: the mapped children of the root are the top-level windows.
    xcb_connection_t* connection = x11_.Get();
    std::vector<xcb_window_t> result;
    // The server lists a window's children in bottom-to-top stacking order, matching the managed
    // list.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, x11_.Root()), nullptr);
    if (tree == nullptr) return result;
    xcb_window_t* children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
      if (attributes == nullptr) continue;
      // Unmapped and override-redirect children are left out, as is a child whose attributes
      // cannot be read.
      bool shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect;
      std::free(attributes);
      if (shown) result.push_back(children[i]);
    }
    std::free(tree);
    return result;
  }

  // The window's parent, or none when the window has gone.
  xcb_window_t ParentOf(xcb_window_t window, xcb_window_t& root) const {
    xcb_connection_t* connection = x11_.Get();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr) return XCB_WINDOW_NONE;
    xcb_window_t parent = tree->parent;
    root = tree->root;
    std::free(tree);
    return parent;
  }

  // The ancestor that is a child of the root window (the window itself when it is one).
  xcb_window_t TopLevelAncestor(xcb_window_t window) const {
    // Climbs one parent at a time; a gone window or a chain longer than 64 steps gives none.
    for (int depth = 0; depth < 64; ++depth) {
      xcb_window_t root = XCB_WINDOW_NONE;
      xcb_window_t parent = ParentOf(window, root);
      if (parent == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
      // The parent is the root, so this window is the top-level one.
      if (parent == root) return window;
      window = parent;
    }
    return XCB_WINDOW_NONE;
  }

  // Viewable means mapped with every ancestor mapped; a failed query counts as not viewable.
  bool IsViewable(xcb_window_t window) const {
    xcb_connection_t* connection = x11_.Get();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (attributes == nullptr) return false;
    bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
  }

  // Size from the geometry, position by translating the window's origin into root coordinates, so
  // a window inside other windows still gets its screen place: at (10, 20) and 30 x 5 it gives
  // {10, 20, 40, 25}.
  bool WindowScreenRect(xcb_window_t window, Rect& rect) const {
    xcb_connection_t* connection = x11_.Get();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr) return false;
    xcb_window_t root = geometry->root;
    int width = geometry->width;
    int height = geometry->height;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (origin == nullptr) return false;
    rect = Rect{origin->dst_x, origin->dst_y, origin->dst_x + width, origin->dst_y + height};
    std::free(origin);
    return true;
  }

  // A panel to place against: mapped and more than the 1 x 1 of a hidden helper window.
  bool PanelRect(xcb_window_t window, Rect& rect) const {
    xcb_window_t panel = TopLevelAncestor(window);
    if (panel == XCB_WINDOW_NONE || !IsViewable(panel)) return false;
    Rect found;
    // A 1 x 24 window is turned down; a 2 x 2 one is taken.
    if (!WindowScreenRect(panel, found) || found.Width() <= 1 || found.Height() <= 1) return false;
    rect = found;
    return true;
  }

  X11Connection x11_;
};

}  // namespace

// The connection moves into the new system.
std::unique_ptr<DesktopWindowSystem> MakeX11WindowSystem(X11Connection connection) {
  return std::make_unique<X11WindowSystem>(std::move(connection));
}

// True for a PropertyNotify of _NET_FRAME_EXTENTS among the toolkit's xcb events; any other event,
// or no toolkit connection, gives false.
bool IsFrameExtentsChange(const QByteArray& eventType, const void* message) {
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The high bit of response_type marks an event sent by another client; masking it lets those
  // count too.
  if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  // Atoms stay for the server's lifetime, and the toolkit talks to one server.
  static xcb_atom_t frameExtents = XCB_ATOM_NONE;
  // Interned on first use; while the toolkit's connection is missing it stays none and the next
  // event tries again.
  if (frameExtents == XCB_ATOM_NONE) {
    std::optional<X11Connection> toolkit = X11Connection::OfToolkit();
    if (!toolkit) return false;
    frameExtents = toolkit->Atom(kFrameExtentsName);
  }
  return frameExtents != XCB_ATOM_NONE &&
         reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == frameExtents;
}

// True for a FocusIn that is a change of focus itself: events with pointer detail and those caused
// by a keyboard grab or ungrab are left out.
bool IsFocusIn(const QByteArray& eventType, const void* message) {
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_FOCUS_IN) return false;
  const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
  return focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->mode != XCB_NOTIFY_MODE_GRAB &&
         focus->mode != XCB_NOTIFY_MODE_UNGRAB;
}

}  // namespace platform::ui_detail
