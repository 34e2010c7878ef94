/*
 * Builds a dialog from a DialogTemplate: a registered WindowRecord with a frame widget and client
 * widget, an optional menu bar from the module's menu template, and one registered child record
 * and widget per control. Template sizes and positions are in dialog units, turned into pixels
 * through DialogUnits measured on the dialog's font, so the font is settled before any control is
 * placed. Menu commands and button clicks reach the dialog as WM_COMMAND through SendMessage, each
 * first checking that the dialog's handle is still valid. BuildDialog registers the record before
 * anything else, so widgets can be tagged with its handle, and sizes the frame last, once the menu
 * bar exists.
 */
#include "platform/ui/windows/DialogBuilder.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <memory>

#include "platform/ui/drawing/FontFaces.h"
#include "platform/ui/windows/MessagePump.h"
#include "platform/ui/windows/UiWindow.h"
#include "platform/ui/windows/WindowRegistry.h"
#include "platform/ui/windows/WindowWidgets.h"

namespace platform::ui_detail {

namespace {

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

// Computes value*numerator/denominator in 64 bits, rounding halves away from zero. (8, 96, 72)
// gives 804/72 = 11; (-3, 5, 4) gives -17/4 = -4.
int MulDivRounded(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
  QFont font(ToQString(SubstituteFontFace(dialogTemplate.fontFace)));
  // A template without a size gets 8 points, which is 11 pixels at 96 per inch. The max keeps at
  // least one pixel.
  int points = dialogTemplate.fontPointSize > 0 ? dialogTemplate.fontPointSize : 8;
  font.setPixelSize(std::max(1, MulDivRounded(points, 96, 72)));
  font.setKerning(false);
  return font;
}

void AddMenuItems(QMenu* menu, const std::vector<MenuItemTemplate>& items, UiWindow dialog);

// The action is parented, so the menu or bar owns it. The dialog may be destroyed while its
// widgets still exist, so the handle is checked before the command is sent.
QAction* MakeCommand(QObject* parent, const MenuItemTemplate& item, UiWindow dialog) {
  QAction* action = new QAction(ToQString(item.text), parent);
  action->setData(item.commandId);
  int id = item.commandId;
  QObject::connect(action, &QAction::triggered, [dialog, id]() {
    if (IsValidHandle(dialog)) SendMessage(dialog, WM_COMMAND, MakeWParam(static_cast<unsigned int>(id), 0), 0);
  });
  return action;
}

// Mirrors the template's nesting. An item with id 0 and no text is a separator; any other item
// becomes a command.
void AddMenuItems(QMenu* menu, const std::vector<MenuItemTemplate>& items, UiWindow dialog) {
  for (const MenuItemTemplate& item : items) {
    if (item.IsPopup()) {
      AddMenuItems(menu->addMenu(ToQString(item.text)), item.items, dialog);
    } else if (item.commandId == 0 && item.text.empty()) {
      menu->addSeparator();
    } else {
      menu->addAction(MakeCommand(menu, item, dialog));
    }
  }
}

// Dialog units follow the font: a quarter of its average character width, an eighth
// of its height.
class DialogUnits {
 public:
  // The 52-letter advance divided by 26 is twice the average width, and (w + 1) / 2 rounds it. An
  // advance of 312 gives 12, then 6 pixels. baseY_ is the full line height without leading.
  explicit DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    baseX_ = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    baseY_ = metrics.ascent() + metrics.descent();
  }
  // A dialog unit is a quarter of baseX_: 50 units at baseX_ 6 give 75 pixels.
  int ToPixelsX(int units) const { return MulDivRounded(units, baseX_, 4); }
  // An eighth of baseY_: 14 units at baseY_ 13 give 182/8, which rounds to 23.
  int ToPixelsY(int units) const { return MulDivRounded(units, baseY_, 8); }

 private:
  int baseX_;
  int baseY_;
};

Qt::WindowFlags FrameFlags(const DialogTemplate& dialogTemplate) {
  // With CustomizeWindowHint, the frame carries only the buttons added below.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  // Every bit of WS_CAPTION must be set. The system menu and the minimise and maximise boxes count
  // only with a caption; without one the frame has no decorations at all.
  if ((dialogTemplate.style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::WindowTitleHint;
    if (dialogTemplate.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialogTemplate.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (dialogTemplate.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  if (dialogTemplate.extendedStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// The dialog's top-level widget and the client area in it.
FrameWidget* MakeFrame(WindowRecord& dialog, const DialogTemplate& dialogTemplate, const QFont& font) {
  auto* frame = new FrameWidget();
  TagWidget(frame, dialog.handle);
  frame->setWindowFlags(FrameFlags(dialogTemplate));
  // Stored so that SetWindowPos can tell whether the stacking state changes.
  dialog.topMost = (dialogTemplate.extendedStyle & WS_EX_TOPMOST) != 0;
  frame->setWindowTitle(ToQString(dialogTemplate.caption));
  // Closing the frame does not delete it, so the record keeps its widget.
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.frame = frame;
  frame->setFont(font);
  auto* client = new ClientWidget(frame);
  client->setAutoFillBackground(false);
  dialog.client = client;
  return frame;
}

// The template's menu, when the module has it, as the frame's menu bar.
void AddMenuBar(WindowRecord& dialog, FrameWidget* frame, const DialogTemplate& dialogTemplate) {
  // The dialog simply gets no bar when the template names no menu, there is no module, or the
  // module lacks that menu.
  if (dialogTemplate.menuId == 0 || dialog.module == nullptr) return;
  const MenuTemplate* menu = dialog.module->FindMenu(dialogTemplate.menuId);
  if (!menu) return;
  auto* bar = new QMenuBar(frame);
  for (const MenuItemTemplate& item : menu->items) {
    if (item.IsPopup()) {
      AddMenuItems(bar->addMenu(ToQString(item.text)), item.items, dialog.handle);
    } else {
      // A top-level command sits on the bar itself rather than in a drop-down.
      bar->addAction(MakeCommand(bar, item, dialog.handle));
    }
  }
  dialog.menuBar = bar;
}

QWidget* MakeControlWidget(const ControlTemplate& control, QWidget* client, WindowKind& kind) {
  // Only the Button class becomes a push button. Any other class becomes a static frame or a
  // label, chosen by the SS_TYPEMASK bits, and kind reports which.
  if (control.controlClass == ControlClass::Button) {
    kind = WindowKind::PushButton;
    auto* button = new PushButtonWidget(ToQString(control.text), client, (control.style & BS_LEFT) != 0);
    button->setAttribute(Qt::WA_NoMousePropagation);
    // Without auto-default, focusing the button does not make Enter press it.
    button->setAutoDefault(false);
    return button;
  }
  std::uint32_t type = control.style & SS_TYPEMASK;
  bool frameStyle = type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME;
  if (frameStyle) {
    kind = WindowKind::StaticFrame;
    return new StaticFrameWidget(client, control.style);
  }
  kind = WindowKind::StaticText;
  auto* label = new QLabel(ToQString(control.text), client);
  label->setAlignment(type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
  // Static texts break between words where the line is full.
  label->setWordWrap(true);
  // Clicks on a label fall through to the client beneath it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// A control as a child window of the dialog; a button's click comes to the dialog as a
// command.
void AddControl(WindowRecord& dialog, const ControlTemplate& control, const DialogUnits& units) {
  auto childRecord = std::make_unique<WindowRecord>();
  // The record is filled in before AddRecord. The widget is tagged only afterwards, because the
  // handle exists only then.
  childRecord->controlId = control.id;
  childRecord->style = control.style;
  childRecord->parent = dialog.handle;
  childRecord->module = dialog.module;
  QWidget* widget = MakeControlWidget(control, dialog.client, childRecord->kind);
  // The control's x, y, width and height are in dialog units, relative to the client widget.
  widget->setGeometry(units.ToPixelsX(control.x), units.ToPixelsY(control.y), units.ToPixelsX(control.width),
                      units.ToPixelsY(control.height));
  widget->setEnabled((control.style & WS_DISABLED) == 0);
  widget->setVisible((control.style & WS_VISIBLE) != 0);
  childRecord->frame = widget;
  childRecord->client = widget;
  UiWindow child = AddRecord(std::move(childRecord));
  TagWidget(widget, child);
  dialog.children.push_back(child);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    UiWindow handle = dialog.handle;
    int id = control.id;
    QObject::connect(button, &QPushButton::clicked, [handle, child, id]() {
      // The high word of WPARAM is BN_CLICKED and LPARAM carries the button's own handle. Only
      // widgets that cast to QPushButton get this connection, so statics send nothing.
      if (IsValidHandle(handle)) SendMessage(handle, WM_COMMAND, MakeWParam(static_cast<unsigned int>(id), BN_CLICKED), static_cast<LParam>(child.Value()));
    });
  }
}

// The frame at the template's size, centred in the work area or where the template puts it.
void SizeAndPlace(WindowRecord& dialog, FrameWidget* frame, const DialogTemplate& dialogTemplate,
                  const DialogUnits& units) {
  int clientWidth = units.ToPixelsX(dialogTemplate.width);
  int clientHeight = units.ToPixelsY(dialogTemplate.height);
  // Without a sizing border the user cannot resize the window, and the window manager
  // is told so (the size hints, and the title bar's description at the first show).
  dialog.fixedSize = (dialogTemplate.style & WS_THICKFRAME) == 0 && (dialogTemplate.style & WS_CHILD) == 0;
  // The menu bar's height is added, so the client keeps the template's height under the bar.
  SizeFrame(dialog, clientWidth, clientHeight + frame->MenuHeight());
  frame->LayOut();
  if (dialogTemplate.style & DS_CENTER) {
    Rect work = GetWorkArea();
    // Example: a 400x300 frame in a 0,0–1920,1040 work area goes to (760, 370).
    frame->move(work.left + (work.Width() - frame->width()) / 2, work.top + (work.Height() - frame->height()) / 2);
  } else {
    frame->move(units.ToPixelsX(dialogTemplate.x), units.ToPixelsY(dialogTemplate.y));
  }
}

}  // namespace

UiWindow BuildDialog(Dialog* owner, ModuleHandle module, const DialogTemplate& dialogTemplate, UiWindow parent) {
  // Returns a null handle when the UI cannot start; nothing is registered then.
  if (!EnsureUi()) return UiWindow();
  auto record = std::make_unique<WindowRecord>();
  record->kind = WindowKind::Dialog;
  record->owner = owner;
  record->module = module;
  record->style = dialogTemplate.style;
  record->parent = parent;
  // The reference stays valid after the move, because only the unique_ptr moves and the record
  // stays where it was allocated.
  WindowRecord& dialog = *record;
  UiWindow handle = AddRecord(std::move(record));

  QFont font = DialogFont(dialogTemplate);
  FrameWidget* frame = MakeFrame(dialog, dialogTemplate, font);
  AddMenuBar(dialog, frame, dialogTemplate);
  const DialogUnits units(font);
  for (const ControlTemplate& control : dialogTemplate.controls) AddControl(dialog, control, units);
  SizeAndPlace(dialog, frame, dialogTemplate, units);
  return handle;
}

}  // namespace platform::ui_detail
