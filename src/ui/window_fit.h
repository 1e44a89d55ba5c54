#pragma once
// What every window of the kit does the same way, so that a window built on the kit gets it
// without asking:
//
// - Keyboard: Enter on a field completes it and moves to the next field, and on the last
//   field presses the window's default button (ui/enter_keys.h); Enter or Space on a
//   focused button presses that button; a "..." button is never the default. Where
//   two buttons share a hot key, Alt+letter moves between them (the platform's rule for a
//   shared shortcut) and Enter presses the one reached.
// - Hot keys: a caption whose hot key falls on a blank ("& Branch Sales") shows no underline;
//   a hidden or disabled menu item gives up its hot key, so it never takes a letter from a
//   visible one.
// - Sizes: an entry is as wide as its field's picture (up to a sensible maximum) and shows
//   its text from the start; a window is at least as wide as its caption.
// - Screen: a window never needs more than kWindowRoom, the room its frame leaves on the
//   smallest screen. Where its fields need more, they scroll inside the window while its rows
//   of buttons stay outside the scrolled part, so they are always in sight; and the window
//   opens wholly on its screen, frame and title bar included, centred over the window it was
//   opened from as far as the screen allows.
// - Focus: a window opens with the focus on its first editable field.

#include <QDialog>
#include <QMargins>
#include <QSize>
#include <QString>

class QApplication;
class QFontMetrics;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace tova::ui {

// The caption with its hot-key mark taken off a blank: "& Branch Sales" -> " Branch Sales".
QString hotKeyCaption(const QString& caption);
// The caption as read, without hot-key marks ("&&" stays a literal '&'), trimmed.
QString plainCaption(const QString& caption);
// The letter a caption's hot key falls on (lower case), or a null character.
QChar hotKey(const QString& caption);

// Entries: the characters an entry is sized for at most, and the width of `chars` characters
// of a picture ('X' is the widest letter of the field's text, as the picture allows it).
constexpr int kEntryMaxChars = 40;
int pictureTextWidth(const QFontMetrics& metrics, int chars);
// Sizes the entry to show `chars` characters (bounded by kEntryMaxChars, at least 3).
void sizeEntry(QLineEdit* entry, int chars);
// Puts `text` into the entry and shows it from its first character.
void showFromStart(QLineEdit* entry);

// The width a window needs for its caption in the title bar: the text and the title bar's
// buttons.
int captionWidth(const QWidget* window);

// The frame and title bar a window manager adds around a window, as the kit counts it at
// least: 5 px a side and 25 px above. A frame not drawn yet (before a window is first shown)
// or drawn by no window manager is not known to be any narrower.
constexpr QMargins kFrameAllowance{5, 25, 5, 5};
// The room a window with its frame fits in: the smallest screen the branches work on
// (1366 x 768) less the task bar.
constexpr QSize kScreenRoom{1366, 740};
// The room every window itself fits in: kScreenRoom less the frame.
constexpr QSize kWindowRoom{kScreenRoom.width() - kFrameAllowance.left() - kFrameAllowance.right(),
                            kScreenRoom.height() - kFrameAllowance.top() - kFrameAllowance.bottom()};
// Makes the window's minimum size fit kWindowRoom: when its layout needs more, whatever is
// not a row of buttons moves into one scroll area (the buttons stay outside it). Safe to
// call again.
void fitToRoom(QDialog* window);
// The window `window` opens over: its parent's window, else the active window (the one the
// clerk was working in); nullptr when neither is shown.
QWidget* openerOf(const QWidget* window);
// Sizes and moves the window so that it lies, with its frame, wholly within its screen's free
// area. The first time, a window its code gave no place opens centred over its opener (over
// the screen when it has none), moved only as far as it must to fit the screen.
void placeOnScreen(QWidget* window);

// Shows the program's main window placed by the program: centred on its screen (as far as
// its size allows) before it is shown, not where a window manager would put it once it has
// shown. A window opened over it at once (the login) so finds it where it stands; a window
// manager keeps a place the program gave.
void showPlaced(QWidget* mainWindow);

// Applies the keyboard, hot-key and size rules above to a window about to be shown. Safe
// to call again (it does each thing once).
void settleWindow(QDialog* window);

// The first field of the window that takes typing (an entry or text box neither read-only nor
// disabled, then any other input control), in focus order; nullptr when there is none.
QWidget* firstEditable(QWidget* window);

// Menus: hidden or disabled items lose their hot-key marks (a shown, enabled item gets its
// caption back), and hot keys on blanks lose their underline. The menu bar drops the
// shortcuts of hidden menus.
void settleMenuHotKeys(QMenuBar* bar);

// Settles every dialog of the program as it is shown, also those not built on the kit's
// classes (Qt's file dialogs keep their own ways). The program calls it once at start.
void settleEveryWindow(QApplication& application);

// The base of the kit's dialogs: settles the window when it is first shown.
class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tova::ui
