// The in-memory window model of the shipped window system: windows, dialogs,
// controls, fonts and device contexts kept in maps, with a DialogUser that
// answers the dialogs (the terminal user, or a test's scripted one).
#include "WindowSystem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "Crt.h"
#include "LastError.h"

namespace win {
namespace {

// Last-error codes given by number rather than by name; they are set through SetLastError when an
// index, a window class or a control id is not found.
constexpr uint32_t kErrorInvalidIndex = 1413;
constexpr uint32_t kErrorCannotFindWindowClass = 1407;
constexpr uint32_t kErrorControlIdNotFound = 1421;

// The desktop window's rect is {0, 0, 1024, 768}. It has no caption, so Insets gives it none and
// its client rect is the same size.
constexpr int kDesktopWidth = 1024;
constexpr int kDesktopHeight = 768;
// Non-client area of a window with a caption bar.
constexpr int kFrame = 3;
// With kFrame, a captioned top-level window's client area starts 3 pixels in from the left and 22
// from the top. A 300x200 window has a 294x175 client rect.
constexpr int kCaptionBar = 19;
// Used both for the SM_CXICON and SM_CYICON metrics and for the size STM_SETICON gives a window.
constexpr int kIconSize = 32;

// One record per handle in windows_, for the desktop, dialogs and controls alike. A dialog is told
// apart by a non-null proc, a child by a nonzero parent.
struct Window {
    std::string className;
    std::string text;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    RECT rect;  // screen coordinates for a top-level window, else the parent's client coordinates
    // Handle number of the parent, 0 for top-level windows. A dialog is top-level too: its owner
    // is checked but never stored here.
    uintptr_t parent = 0;
    int id = 0;
    // The creating thread's gettid, which EnumThreadWindows matches.
    uint32_t thread = 0;
    // Handle number from WM_SETFONT or from the dialog's own DS_SETFONT font. Destroy deletes it
    // only for a window with a procedure.
    uintptr_t font = 0;
    int iconId = 0;
    // Reachable only through DWLP_USER, which works only on windows with a procedure.
    intptr_t userData = 0;
    DLGPROC proc = nullptr;
    // Set by EndDialog. The dialog loop stops once ended is set and returns result.
    bool ended = false;
    INT_PTR result = 0;
    std::vector<std::string> items;  // a combo box's list
    int textLimit = 0;               // an edit's limit; 0 none
};

// One per GetDC, kept in dcs_ until ReleaseDC. window is 0 for a context asked for with a null
// window.
struct DeviceContext {
    uintptr_t window = 0;
    int mapMode = MM_TEXT;
    uintptr_t font = 0;
    COLORREF textColour = 0;
    // A new context has black text on a white background. SetTextColor and SetBkColor hand back
    // the previous colour.
    COLORREF bkColour = 0xFFFFFF;
};

// Null gives an empty string. Bytes go through unsigned char so that bytes above 127 reach
// std::toupper as valid values; "edit" and "Edit" both become "EDIT".
std::string UpperCase(const char* text) {
    std::string upper = text != nullptr ? text : "";
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Every handle is a number from NewHandle used as a key in one of four maps. Each public call
// starts with Begin; on failure it sets a code and returns 0, null or CLR_INVALID.
class WindowModel final : public WindowSystem {
public:
    // Creates the desktop and the bold "System" stock font before anything else, so they get the
    // first two handles, 0x104 and 0x108.
    explicit WindowModel(std::unique_ptr<DialogUser> user) : user_(std::move(user)) {
        Window desktop;
        desktop.className = "#DESKTOP";
        desktop.style = WS_VISIBLE;
        desktop.rect = RECT{0, 0, kDesktopWidth, kDesktopHeight};
        desktop_ = NewHandle();
        windows_[desktop_] = desktop;
        LOGFONT system;
        std::strcpy(system.faceName, "System");
        system.weight = 700;
        stockFont_ = NewHandle();
        // The stock font is never erased: DeleteObject reports success for it, and FontOf falls
        // back on it.
        fonts_[stockFont_] = system;
    }

    // Runs the whole modal dialog inside the call. It builds the window, sends WM_INITDIALOG, then
    // asks the DialogUser for actions until the procedure calls EndDialog or the user abandons. It
    // returns EndDialog's result, or -1.
    INT_PTR DialogBoxIndirectParam(HMODULE, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC proc,
                                   LPARAM param) override {
        Begin();
        // A null procedure, or an owner that is not a live window, fails before anything is
        // created.
        if (proc == nullptr || (owner != nullptr && FindWindow(owner) == nullptr)) {
            SetLastError(proc == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        Window dialog;
        dialog.className = "#DIALOG";
        dialog.text = dialogTemplate.caption != nullptr ? dialogTemplate.caption : "";
        dialog.style = dialogTemplate.style | WS_VISIBLE;
        dialog.exStyle = dialogTemplate.exStyle;
        // Template coordinates are taken as pixels as they stand: x 10 with cx 200 gives left 10
        // and right 210.
        dialog.rect = RECT{dialogTemplate.x, dialogTemplate.y, dialogTemplate.x + dialogTemplate.cx,
                           dialogTemplate.y + dialogTemplate.cy};
        dialog.thread = CurrentThread();
        dialog.proc = proc;
        if ((dialogTemplate.style & DS_SETFONT) != 0) {
            LOGFONT font;
            // Point size becomes a negative pixel height at 96 per inch: 9 points gives -MulDiv(9,
            // 96, 72) = -12.
            font.height = -MulDiv(dialogTemplate.pointSize, kPixelsPerInch, 72);
            font.weight = 400;
            std::strncpy(font.faceName, dialogTemplate.faceName != nullptr ? dialogTemplate.faceName : "",
                         LF_FACESIZE - 1);
            // This font belongs to the dialog, and Destroy erases it along with the dialog.
            dialog.font = NewHandle();
            fonts_[dialog.font] = font;
        }
        const uintptr_t handle = NewHandle();
        windows_[handle] = dialog;
        const HWND hwnd = HandleFromNumber<HWND>(handle);

        // A nonzero WM_INITDIALOG answer asks for default focus. Focus goes to the first child
        // with WS_TABSTOP, unless the procedure already set focus_ through SetFocus.
        if (proc(hwnd, WM_INITDIALOG, 0, param) != 0 && focus_ == 0) FocusFirstTabStop(handle);
        // Carries the procedure's answer to the previous action into the next view as lastAnswer;
        // it is 0 for the first view.
        INT_PTR answer = 0;
        // The view is rebuilt each round, so the user sees whatever the procedure changed in
        // answer to the last action.
        while (!FindWindow(hwnd)->ended) {
            DialogView view = View(handle);
            view.lastAnswer = answer;
            const UserAction action = user_->NextAction(view);
            if (action.kind == UserAction::Abandon) break;
            answer = Dispatch(handle, action);
        }
        // Abandon leaves ended false, so the result is -1, the same as a failed call.
        const INT_PTR result = FindWindow(hwnd)->ended ? FindWindow(hwnd)->result : -1;
        // Removes the dialog and all its descendants, so handles from GetDlgItem are dead once
        // this returns.
        Destroy(handle);
        // Whatever failed inside the dialog, the dialog itself did not.
        SetLastError(ERROR_SUCCESS);
        return result;
    }

    // Only marks the dialog. The loop notices before asking for the next action, so the
    // procedure's current handler finishes first. Windows without a procedure (controls, the
    // desktop) fail.
    bool EndDialog(HWND dialog, INT_PTR result) override {
        Begin();
        Window* window = FindWindow(dialog);
        if (window == nullptr || window->proc == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        window->ended = true;
        window->result = result;
        return true;
    }

    HWND GetDlgItem(HWND dialog, int id) override {
        Begin();
        if (FindWindow(dialog) == nullptr) return FailNull<HWND>(ERROR_INVALID_WINDOW_HANDLE);
        // windows_ is walked in ascending handle order, so when ids repeat, the first control
        // created wins.
        for (const auto& [handle, window] : windows_)
            if (window.parent == HandleNumber(dialog) && window.id == id) return HandleFromNumber<HWND>(handle);
        return FailNull<HWND>(kErrorControlIdNotFound);
    }

    int GetDlgCtrlID(HWND control) override {
        Begin();
        const Window* window = FindWindow(control);
        // Top-level windows, dialogs and the desktop included, have no id: the call gives 0 with
        // ERROR_INVALID_WINDOW_HANDLE.
        if (window == nullptr || window->parent == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return window->id;
    }

    HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* text, uint32_t style, int x, int y,
                        int width, int height, HWND parent, int id, HMODULE) override {
        Begin();
        // The class name is stored upper-cased, and SendMessage, View and Type compare against
        // that form.
        const std::string upperClass = UpperCase(className);
        // Only these four control classes can be created. Dialogs and the desktop come from the
        // model itself.
        if (upperClass != "STATIC" && upperClass != "EDIT" && upperClass != "BUTTON" && upperClass != "COMBOBOX")
            return FailNull<HWND>(kErrorCannotFindWindowClass);
        // A WS_CHILD window needs a live parent. A window without WS_CHILD but with a parent is
        // accepted and still counts as a child everywhere parent is checked.
        if ((parent != nullptr && FindWindow(parent) == nullptr) || ((style & WS_CHILD) != 0 && parent == nullptr))
            return FailNull<HWND>(ERROR_INVALID_WINDOW_HANDLE);
        Window window;
        window.className = upperClass;
        window.text = text != nullptr ? text : "";
        window.style = style;
        window.exStyle = exStyle;
        // For a window with a parent, this rect is in the parent's client coordinates.
        window.rect = RECT{x, y, x + width, y + height};
        window.parent = HandleNumber(parent);
        window.id = id;
        window.thread = CurrentThread();
        const uintptr_t handle = NewHandle();
        windows_[handle] = window;
        return HandleFromNumber<HWND>(handle);
    }

    bool SetWindowText(HWND window, const char* text) override {
        Begin();
        Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        found->text = text != nullptr ? text : "";
        return true;
    }

    int GetWindowTextLength(HWND window) override {
        Begin();
        const Window* found = FindWindow(window);
        // Fail returns 0, so a dead handle and an empty text both give 0. Only the last error
        // tells them apart.
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<int>(found->text.size());
    }

    int GetWindowText(HWND window, char* buffer, int size) override {
        Begin();
        const Window* found = FindWindow(window);
        if (found == nullptr || buffer == nullptr || size <= 0)
            return Fail(found == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        // Cuts the text to size - 1 bytes and always writes the terminator: "Hello" into size 4
        // copies "Hel" and returns 3.
        const int count = std::min(static_cast<int>(found->text.size()), size - 1);
        std::memcpy(buffer, found->text.data(), static_cast<size_t>(count));
        buffer[count] = '\0';
        return count;
    }

    bool GetWindowRect(HWND window, RECT& rect) override {
        Begin();
        const Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        rect = ScreenRect(*found);
        return true;
    }

    bool GetClientRect(HWND window, RECT& rect) override {
        Begin();
        const Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // Only captioned top-level windows have insets, so a control's client rect is just its
        // width and height.
        const RECT insets = Insets(*found);
        rect = RECT{0, 0, found->rect.right - found->rect.left - insets.left - insets.right,
                    found->rect.bottom - found->rect.top - insets.top - insets.bottom};
        return true;
    }

    bool ScreenToClient(HWND window, POINT& point) override {
        Begin();
        const Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // The origin is found by walking up through the parents. A control at (10, 20) in a
        // captioned dialog at (100, 50) has its origin at (113, 92), so screen point (120, 100)
        // becomes (7, 8).
        const POINT origin = ClientOrigin(*found);
        point.x -= origin.x;
        point.y -= origin.y;
        return true;
    }

    bool MoveWindow(HWND window, int x, int y, int width, int height, bool) override {
        Begin();
        Window* found = FindWindow(window);
        // The desktop cannot be moved. Any other window takes the new rect as given, and the
        // repaint flag is ignored.
        if (found == nullptr || found->className == "#DESKTOP") return Fail(ERROR_INVALID_WINDOW_HANDLE);
        found->rect = RECT{x, y, x + width, y + height};
        return true;
    }

    intptr_t GetWindowLongPtr(HWND window, int index) override {
        Begin();
        const Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        switch (index) {
            // Styles pass through int32_t, so a style with its top bit set comes back as a
            // negative value.
            case GWL_STYLE: return static_cast<int32_t>(found->style);
            case GWL_EXSTYLE: return static_cast<int32_t>(found->exStyle);
            // On a window without a procedure this falls through to kErrorInvalidIndex.
            case DWLP_USER:
                if (found->proc != nullptr) return found->userData;
                break;
        }
        // 0 is also a valid stored value, so callers must check the last error.
        return Fail(kErrorInvalidIndex);
    }

    intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value) override {
        Begin();
        Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        intptr_t previous = 0;
        switch (index) {
            case GWL_STYLE:
                // The previous value is sign-extended as in GetWindowLongPtr, and the new one is
                // kept to 32 bits.
                previous = static_cast<int32_t>(found->style);
                found->style = static_cast<uint32_t>(value);
                return previous;
            case GWL_EXSTYLE:
                previous = static_cast<int32_t>(found->exStyle);
                found->exStyle = static_cast<uint32_t>(value);
                return previous;
            case DWLP_USER:
                if (found->proc == nullptr) break;
                previous = found->userData;
                found->userData = value;
                return previous;
        }
        return Fail(kErrorInvalidIndex);
    }

    bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, uint32_t flags) override {
        Begin();
        Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // Only HWND_TOPMOST changes anything here, by setting WS_EX_TOPMOST. Other insertAfter
        // values, HWND_NOTOPMOST included, leave exStyle as it is.
        if ((flags & SWP_NOZORDER) == 0 && insertAfter == HWND_TOPMOST) found->exStyle |= WS_EX_TOPMOST;
        // Moving keeps the size: right and bottom shift by the same amount before left and top are
        // set. A 100x50 rect at (0, 0) moved to (10, 20) becomes {10, 20, 110, 70}.
        if ((flags & SWP_NOMOVE) == 0) {
            found->rect.right += x - found->rect.left;
            found->rect.bottom += y - found->rect.top;
            found->rect.left = x;
            found->rect.top = y;
        }
        // Runs after the move, so the size is measured from the new left and top.
        if ((flags & SWP_NOSIZE) == 0) {
            found->rect.right = found->rect.left + width;
            found->rect.bottom = found->rect.top + height;
        }
        return true;
    }

    bool ShowWindow(HWND window, int command) override {
        Begin();
        Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        const bool wasVisible = (found->style & WS_VISIBLE) != 0;
        // Every command other than SW_HIDE shows the window. The return value is the earlier
        // visibility, not success.
        if (command == SW_HIDE)
            found->style &= ~static_cast<uint32_t>(WS_VISIBLE);
        else
            found->style |= WS_VISIBLE;
        return wasVisible;
    }

    bool IsWindowVisible(HWND window) override {
        Begin();
        const Window* found = FindWindow(window);
        // An unknown handle is simply not visible; no error code is set.
        return found != nullptr && (found->style & WS_VISIBLE) != 0;
    }

    bool RedrawWindow(HWND window, uint32_t) override {
        Begin();
        // Only the handle is checked; nothing is drawn. Fail's 0 turns the result into false.
        return FindWindow(window) != nullptr || Fail(ERROR_INVALID_WINDOW_HANDLE);
    }

    HWND GetDesktopWindow() override {
        Begin();
        return HandleFromNumber<HWND>(desktop_);
    }

    bool SetForegroundWindow(HWND window) override {
        Begin();
        return FindWindow(window) != nullptr || Fail(ERROR_INVALID_WINDOW_HANDLE);
    }

    HWND GetFocus() override {
        Begin();
        return HandleFromNumber<HWND>(focus_);
    }

    // Null clears the focus, and any live window can take it, even a disabled or hidden one. There
    // is one focus for the whole model, not one per thread.
    HWND SetFocus(HWND window) override {
        Begin();
        if (window != nullptr && FindWindow(window) == nullptr) return FailNull<HWND>(ERROR_INVALID_WINDOW_HANDLE);
        const uintptr_t previous = focus_;
        focus_ = HandleNumber(window);
        return HandleFromNumber<HWND>(previous);
    }

    bool EnableWindow(HWND window, bool enable) override {
        Begin();
        Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        const bool wasDisabled = (found->style & WS_DISABLED) != 0;
        if (enable)
            found->style &= ~static_cast<uint32_t>(WS_DISABLED);
        else
            found->style |= WS_DISABLED;
        // Hands back the earlier disabled state, as the result of EnableWindow.
        return wasDisabled;
    }

    bool IsWindowEnabled(HWND window) override {
        Begin();
        const Window* found = FindWindow(window);
        return found != nullptr && (found->style & WS_DISABLED) == 0;
    }

    uint32_t GetCurrentThreadId() override {
        Begin();
        return CurrentThread();
    }

    // Top-level windows of the thread are collected first, so a callback that creates or destroys
    // windows does not disturb the walk. The result is false when there are none, when proc is
    // null, or when proc stops the walk.
    bool EnumThreadWindows(uint32_t threadId, WNDENUMPROC proc, LPARAM lParam) override {
        Begin();
        std::vector<uintptr_t> topLevel;
        for (const auto& [handle, window] : windows_)
            if (handle != desktop_ && window.parent == 0 && window.thread == threadId) topLevel.push_back(handle);
        if (topLevel.empty() || proc == nullptr) return false;
        for (const uintptr_t handle : topLevel)
            if (!proc(HandleFromNumber<HWND>(handle), lParam)) return false;
        return true;
    }

    // Font and icon messages are handled for every window, then class messages for edits and combo
    // boxes. Anything left goes to the window's procedure; controls have none, so they answer 0.
    LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
        Begin();
        Window* found = FindWindow(window);
        if (found == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        switch (message) {
            // wParam is stored without checking that it names a font. WM_GETFONT gives it back as
            // is, or 0 if none was set.
            case WM_SETFONT: found->font = wParam; return 0;
            case WM_GETFONT: return static_cast<LRESULT>(found->font);
            // Works on any class. It stores wParam as the icon id, resizes the window to 32x32
            // keeping its top-left corner, and returns the previous id.
            case STM_SETICON: {
                const int previous = found->iconId;
                found->iconId = static_cast<int>(wParam);
                found->rect.right = found->rect.left + kIconSize;
                found->rect.bottom = found->rect.top + kIconSize;
                return previous;
            }
        }
        // The limit is enforced only when Type sets the text; SetWindowText stores longer text
        // unchanged.
        if (found->className == "EDIT" && message == EM_LIMITTEXT) {
            found->textLimit = static_cast<int>(wParam);
            return 0;
        }
        if (found->className == "COMBOBOX") {
            switch (message) {
                case CB_RESETCONTENT:
                    found->items.clear();
                    // Clearing the text too leaves no selection behind.
                    found->text.clear();
                    return 0;
                case CB_ADDSTRING: {
                    // A null lParam adds an empty item. With CBS_SORT, a case-insensitive
                    // upper_bound puts each item after its equals. Adding "b", "A", "a" gives
                    // ["A", "a", "b"], and the last call returns 1.
                    const std::string item = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
                    auto place = found->items.end();
                    if ((found->style & CBS_SORT) != 0) {
                        place = std::upper_bound(found->items.begin(), found->items.end(), item,
                                                 [](const std::string& a, const std::string& b) {
                                                     return crt::StrICmp(a.c_str(), b.c_str()) < 0;
                                                 });
                    }
                    return static_cast<LRESULT>(found->items.insert(place, item) - found->items.begin());
                }
                case CB_FINDSTRINGEXACT: {
                    const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
                    // The search starts after wParam, or at the top for -1, and does not wrap
                    // around. With items ["A", "b", "a"], finding "a" from 0 starts at index 1 and
                    // returns 2.
                    const size_t first = static_cast<intptr_t>(wParam) < 0 ? 0 : wParam + 1;
                    for (size_t i = first; i < found->items.size(); ++i) {
                        if (crt::StrICmp(found->items[i].c_str(), text) == 0) return static_cast<LRESULT>(i);
                    }
                    return CB_ERR;
                }
                case CB_SETCURSEL: {
                    // An index out of range, -1 included because it turns into a huge unsigned
                    // value, clears the text. The chosen item becomes the text that GetWindowText
                    // returns.
                    if (wParam >= found->items.size()) {
                        found->text.clear();
                        return CB_ERR;
                    }
                    found->text = found->items[wParam];
                    return static_cast<LRESULT>(wParam);
                }
            }
        }
        return found->proc != nullptr ? found->proc(window, message, wParam, lParam) : 0;
    }

    // A null window is allowed. Each call makes a new context with the stock font and MM_TEXT.
    HDC GetDC(HWND window) override {
        Begin();
        if (window != nullptr && FindWindow(window) == nullptr) return FailNull<HDC>(ERROR_INVALID_WINDOW_HANDLE);
        DeviceContext dc;
        dc.window = HandleNumber(window);
        dc.font = stockFont_;
        const uintptr_t handle = NewHandle();
        dcs_[handle] = dc;
        return HandleFromNumber<HDC>(handle);
    }

    int ReleaseDC(HWND, HDC dc) override {
        Begin();
        // The window argument is ignored. A second release of the same context fails.
        return dcs_.erase(HandleNumber(dc)) == 1 ? 1 : Fail(ERROR_INVALID_HANDLE);
    }

    int SetMapMode(HDC dc, int mode) override {
        Begin();
        DeviceContext* found = FindDc(dc);
        if (found == nullptr) return Fail(ERROR_INVALID_HANDLE);
        return std::exchange(found->mapMode, mode);
    }

    HFONT SelectObject(HDC dc, HFONT font) override {
        Begin();
        DeviceContext* found = FindDc(dc);
        // The font must still be live. The previous font handed back may since have been deleted.
        if (found == nullptr || fonts_.count(HandleNumber(font)) == 0) return FailNull<HFONT>(ERROR_INVALID_HANDLE);
        return HandleFromNumber<HFONT>(std::exchange(found->font, HandleNumber(font)));
    }

    // Every character measures as one fixed-pitch cell of the selected font, so only the length
    // matters. A null text is allowed when length is 0.
    bool GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE& size) override {
        Begin();
        const DeviceContext* found = FindDc(dc);
        if (found == nullptr || (text == nullptr && length > 0) || length < 0)
            return Fail(found == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        const SIZE cell = FixedPitchCell(FontOf(*found));
        size = SIZE{cell.cx * length, cell.cy};
        return true;
    }

    bool GetTextExtentExPoint(HDC dc, const char* text, int length, int maxExtent, int* fit, SIZE& size) override {
        if (!GetTextExtentPoint32(dc, text, length, size)) return false;
        const SIZE cell = FixedPitchCell(FontOf(*FindDc(dc)));
        // Gives how many whole cells fit in maxExtent, between 0 and length. maxExtent 50 with
        // 8-wide cells and length 10 gives 6.
        if (fit != nullptr) *fit = std::clamp(maxExtent / cell.cx, 0, length);
        return true;
    }

    int GetDeviceCaps(HDC dc, int index) override {
        Begin();
        if (FindDc(dc) == nullptr) return Fail(ERROR_INVALID_HANDLE);
        // Only LOGPIXELSY is answered; any other index gives 0 without an error.
        return index == LOGPIXELSY ? kPixelsPerInch : 0;
    }

    COLORREF SetTextColor(HDC dc, COLORREF colour) override {
        Begin();
        DeviceContext* found = FindDc(dc);
        if (found == nullptr) return FailColour();
        return std::exchange(found->textColour, colour);
    }

    COLORREF SetBkColor(HDC dc, COLORREF colour) override {
        Begin();
        DeviceContext* found = FindDc(dc);
        if (found == nullptr) return FailColour();
        return std::exchange(found->bkColour, colour);
    }

    HFONT CreateFontIndirect(const LOGFONT& font) override {
        Begin();
        const uintptr_t handle = NewHandle();
        fonts_[handle] = font;
        // A terminator is forced into the last face-name byte, so GetObject hands back a
        // terminated name.
        fonts_[handle].faceName[LF_FACESIZE - 1] = '\0';
        return HandleFromNumber<HFONT>(handle);
    }

    bool GetObject(HFONT font, LOGFONT& description) override {
        Begin();
        const auto found = fonts_.find(HandleNumber(font));
        if (found == fonts_.end()) return Fail(ERROR_INVALID_HANDLE);
        description = found->second;
        return true;
    }

    HBRUSH CreateSolidBrush(COLORREF colour) override {
        Begin();
        const uintptr_t handle = NewHandle();
        // Brushes are only stored here and later erased by DeleteObject.
        brushes_[handle] = colour;
        return HandleFromNumber<HBRUSH>(handle);
    }

    bool DeleteObject(HFONT font) override {
        Begin();
        // The stock font reports success and stays, which keeps FontOf's fallback present.
        if (HandleNumber(font) == stockFont_) return true;
        return fonts_.erase(HandleNumber(font)) == 1 || Fail(ERROR_INVALID_HANDLE);
    }

    bool DeleteObject(HBRUSH brush) override {
        Begin();
        return brushes_.erase(HandleNumber(brush)) == 1 || Fail(ERROR_INVALID_HANDLE);
    }

    HICON LoadIcon(HMODULE module, int id) override {
        Begin();
        // Only the system's standard icons exist.
        if (module != nullptr || id < 32512 || id > 32517) return FailNull<HICON>(ERROR_RESOURCE_NAME_NOT_FOUND);
        // The icon handle is the id number itself.
        return HandleFromNumber<HICON>(static_cast<uintptr_t>(id));
    }

    COLORREF GetSysColor(int index) override {
        Begin();
        switch (index) {
            case COLOR_WINDOW: return RGB(255, 255, 255);
            case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
            case COLOR_BTNFACE: return RGB(240, 240, 240);
        }
        // Any other index gives 0, which is black, without an error.
        return 0;
    }

    int GetSystemMetrics(int index) override {
        Begin();
        switch (index) {
            case SM_CXBORDER:
            case SM_CYBORDER: return 1;
            case SM_CXEDGE:
            case SM_CYEDGE: return 2;
            case SM_CXICON:
            case SM_CYICON: return kIconSize;
            case SM_CXHSCROLL: return 17;
        }
        return 0;
    }

    int MessageBox(HWND, const char* text, const char* caption, uint32_t type) override {
        Begin();
        // The owner is ignored, and the DialogUser answers directly.
        return user_->AnswerMessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "", type);
    }

private:
    // Shared by DS_SETFONT heights and LOGPIXELSY, so the two agree.
    static constexpr int kPixelsPerInch = 96;

    // Every call starts with a clean last error.
    static void Begin() { SetLastError(ERROR_SUCCESS); }
    // The 0 serves as false, as an int and as an intptr_t in the callers.
    static int Fail(uint32_t code) {
        SetLastError(code);
        return 0;
    }
    template <class Handle>
    static Handle FailNull(uint32_t code) {
        SetLastError(code);
        return nullptr;
    }
    static COLORREF FailColour() {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }

    static uint32_t CurrentThread() { return static_cast<uint32_t>(::gettid()); }

    // Handles step by 4 from 0x100 and are never reused. One counter feeds windows, fonts, brushes
    // and contexts alike, so a handle of one kind is never a handle of another.
    uintptr_t NewHandle() { return nextHandle_ += 4; }

    // Points into the map. It stays valid while other keys are added, but not once this window is
    // erased.
    Window* FindWindow(HWND window) {
        const auto found = windows_.find(HandleNumber(window));
        return found != windows_.end() ? &found->second : nullptr;
    }
    DeviceContext* FindDc(HDC dc) {
        const auto found = dcs_.find(HandleNumber(dc));
        return found != dcs_.end() ? &found->second : nullptr;
    }

    // A font deleted while still selected measures as the stock font.
    const LOGFONT& FontOf(const DeviceContext& dc) const {
        const auto found = fonts_.find(dc.font);
        // at(stockFont_) finds the stock font, because DeleteObject never erases it.
        return found != fonts_.end() ? found->second : fonts_.at(stockFont_);
    }

    static RECT Insets(const Window& window) {
        // Only top-level windows that have all the WS_CAPTION bits get a frame and caption bar.
        if (window.parent != 0 || (window.style & WS_CAPTION) != WS_CAPTION) return RECT{};
        return RECT{kFrame, kFrame + kCaptionBar, kFrame, kFrame};
    }

    POINT ClientOrigin(const Window& window) const {
        if (window.parent == 0) {
            const RECT insets = Insets(window);
            return POINT{window.rect.left + insets.left, window.rect.top + insets.top};
        }
        const POINT parent = ClientOrigin(windows_.at(window.parent));
        // Adds each child's left and top to its parent's client origin, up to the top level.
        return POINT{parent.x + window.rect.left, parent.y + window.rect.top};
    }

    RECT ScreenRect(const Window& window) const {
        if (window.parent == 0) return window.rect;
        const POINT origin = ClientOrigin(windows_.at(window.parent));
        return RECT{origin.x + window.rect.left, origin.y + window.rect.top, origin.x + window.rect.right,
                    origin.y + window.rect.bottom};
    }

    void FocusFirstTabStop(uintptr_t dialog) {
        // Takes the first tab stop in handle order, which is creation order, whether or not it is
        // visible or enabled.
        for (const auto& [handle, window] : windows_)
            if (window.parent == dialog && (window.style & WS_TABSTOP) != 0) {
                focus_ = handle;
                return;
            }
    }

    // A copy of the dialog and its controls for the DialogUser, controls in creation order. Later
    // changes do not reach it.
    DialogView View(uintptr_t dialog) const {
        const Window& window = windows_.at(dialog);
        DialogView view;
        view.dialog = HandleFromNumber<HWND>(dialog);
        view.caption = window.text;
        view.window = window.rect;
        const RECT insets = Insets(window);
        view.client = RECT{0, 0, window.rect.right - window.rect.left - insets.left - insets.right,
                           window.rect.bottom - window.rect.top - insets.top - insets.bottom};
        view.style = window.style;
        view.exStyle = window.exStyle;
        // IDOK is the default unless a visible BS_DEFPUSHBUTTON exists; the first such button
        // created wins.
        view.defaultButtonId = IDOK;
        bool defaultFound = false;
        for (const auto& [handle, control] : windows_) {
            if (control.parent != dialog) continue;
            ControlView item;
            item.window = HandleFromNumber<HWND>(handle);
            item.className = control.className;
            item.id = control.id;
            item.text = control.text;
            item.style = control.style;
            item.exStyle = control.exStyle;
            item.rect = control.rect;
            item.visible = (control.style & WS_VISIBLE) != 0;
            item.enabled = (control.style & WS_DISABLED) == 0;
            item.iconId = control.iconId;
            item.items = control.items;
            item.textLimit = control.textLimit;
            if (!defaultFound && item.visible && control.className == "BUTTON" &&
                (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                view.defaultButtonId = control.id;
                defaultFound = true;
            }
            view.controls.push_back(std::move(item));
        }
        return view;
    }

    uintptr_t Control(uintptr_t dialog, int id) const {
        for (const auto& [handle, window] : windows_)
            if (window.parent == dialog && window.id == id) return handle;
        // 0 means no child has the id; handles start at 0x104, so 0 never names one.
        return 0;
    }

    // Turns what the user did into the messages the dialog receives; answers
    // the dialog procedure's answer.
    INT_PTR Dispatch(uintptr_t dialog, const UserAction& action) {
        const HWND hwnd = HandleFromNumber<HWND>(dialog);
        const DLGPROC proc = windows_.at(dialog).proc;
        // WM_COMMAND carries the id in its low word and notification 0 in its high word. lParam is
        // the control's handle, or 0 when no child has that id.
        const auto command = [&](int id) {
            return proc(hwnd, WM_COMMAND, static_cast<uint16_t>(id), static_cast<LPARAM>(Control(dialog, id)));
        };
        switch (action.kind) {
            // The default button is looked up fresh on each press. It is pressed even when no
            // control has that id.
            case UserAction::Enter: return command(View(dialog).defaultButtonId);
            case UserAction::Escape: return proc(hwnd, WM_COMMAND, static_cast<uint16_t>(IDCANCEL), 0);
            case UserAction::Help: return proc(hwnd, WM_HELP, 0, 0);
            case UserAction::Press: return command(action.id);
            case UserAction::Paint: Paint(dialog, proc); break;
            // The loop breaks on Abandon before calling Dispatch, so this branch only gives 0.
            case UserAction::Abandon: break;
            case UserAction::Type: return Type(dialog, proc, action);
        }
        return 0;
    }

    // Typed text replaces a control's text; the dialog hears of the change
    // as it would of a person's typing or choosing.
    INT_PTR Type(uintptr_t dialog, DLGPROC proc, const UserAction& action) {
        const uintptr_t handle = Control(dialog, action.id);
        // An unknown id is ignored, with answer 0.
        if (handle == 0) return 0;
        Window& control = windows_.at(handle);
        uint16_t notification = 0;
        if (control.className == "EDIT") {
            std::string text = action.text;
            // Upper-casing runs before the limit cut.
            if ((control.style & ES_UPPERCASE) != 0)
                for (char& c : text) c = static_cast<char>(crt::ToUpper(static_cast<unsigned char>(c)));
            // "abcdef" with a limit of 4 is stored as "abcd".
            if (control.textLimit > 0 && text.size() > static_cast<size_t>(control.textLimit))
                text.resize(static_cast<size_t>(control.textLimit));
            control.text = text;
            notification = EN_CHANGE;
        } else if (control.className == "COMBOBOX") {
            // The typed text is taken whether or not it is one of the list's items.
            control.text = action.text;
            notification = CBN_SELCHANGE;
        } else {
            // Static controls and buttons take no typing, and nothing is sent.
            return 0;
        }
        // Packs the id into the low 16 bits and the notification into the high 16: id 5 with
        // notification 3 gives 0x00030005.
        return proc(HandleFromNumber<HWND>(dialog), WM_COMMAND,
                    static_cast<WPARAM>(static_cast<uint32_t>(action.id & 0xFFFF) | (uint32_t{notification} << 16)),
                    static_cast<LPARAM>(handle));
    }

    // Read-only edits ask for their colours as static controls do.
    void Paint(uintptr_t dialog, DLGPROC proc) {
        // Edits are collected first, so the procedure may change windows_ during the calls.
        std::vector<uintptr_t> texts;
        for (const auto& [handle, window] : windows_)
            if (window.parent == dialog && window.className == "EDIT" && (window.style & WS_VISIBLE) != 0)
                texts.push_back(handle);
        for (const uintptr_t text : texts) {
            const HDC dc = GetDC(HandleFromNumber<HWND>(text));
            const uint32_t message = (windows_.at(text).style & ES_READONLY) != 0 ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
            // The procedure's answer is ignored, and the context is released right after the
            // message.
            proc(HandleFromNumber<HWND>(dialog), message, HandleNumber(dc), static_cast<LPARAM>(text));
            ReleaseDC(HandleFromNumber<HWND>(text), dc);
        }
    }

    void Destroy(uintptr_t window) {
        std::vector<uintptr_t> children;
        for (const auto& [handle, child] : windows_)
            if (child.parent == window) children.push_back(handle);
        // Children go first, depth-first, so grandchildren are removed before their parents.
        for (const uintptr_t child : children) Destroy(child);
        if (focus_ == window) focus_ = 0;
        const auto found = windows_.find(window);
        // Only windows with a procedure own their font. A font given to a control with WM_SETFONT
        // stays in fonts_.
        if (found->second.proc != nullptr && found->second.font != 0) fonts_.erase(found->second.font);
        windows_.erase(found);
    }

    std::unique_ptr<DialogUser> user_;
    uintptr_t nextHandle_ = 0x100;
    uintptr_t desktop_ = 0;
    uintptr_t stockFont_ = 0;
    // 0 when nothing has focus; Destroy resets it when the focused window goes.
    uintptr_t focus_ = 0;
    std::map<uintptr_t, Window> windows_;  // ascending handles: creation order
    // Holds the stock font, dialogs' DS_SETFONT fonts and fonts from CreateFontIndirect.
    std::map<uintptr_t, LOGFONT> fonts_;
    std::map<uintptr_t, COLORREF> brushes_;
    std::map<uintptr_t, DeviceContext> dcs_;
};

WindowSystem* g_installed = nullptr;  // a test's window system, else the terminal

}  // namespace

// The model takes ownership of user, which answers its dialogs and message boxes.
std::unique_ptr<WindowSystem> MakeWindowModel(std::unique_ptr<DialogUser> user) {
    return std::make_unique<WindowModel>(std::move(user));
}

WindowSystem& GetWindowSystem() {
    // An installed system takes precedence. Otherwise a terminal model is created on the first
    // such call and kept until exit.
    if (g_installed != nullptr) return *g_installed;
    static const std::unique_ptr<WindowSystem> terminal = MakeWindowModel(MakeTerminalUser());
    return *terminal;
}

// Hands back the previous installed pointer. The caller keeps ownership, and nullptr goes back to
// the terminal model.
WindowSystem* InstallWindowSystem(WindowSystem* windowSystem) { return std::exchange(g_installed, windowSystem); }

}  // namespace win
