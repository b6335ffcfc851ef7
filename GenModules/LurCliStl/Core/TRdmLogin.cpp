/*
 * Shows a modal login dialog that collects a user, a password and a service. LoginTemplate holds
 * the controls as items placed in dialog units, and BuildAndShow sizes the dialog from a
 * fixed-pitch font cell. Run hands the TRdmLogin object to DialogProc, which stores it in the
 * dialog's DWLP_USER on WM_INITDIALOG. InitDialog then creates the controls and fills them. Later
 * WM_COMMAND notifications copy the entries into the object and enable Confirm only while the
 * user, password and service are all non-empty.
 */
#include "TRdmLogin.h"

#include "CodePage.h"
#include "Crt.h"

namespace {

using namespace win;

// Control styles by class; the password entry hides its text, the
// confirm button is the default one and the service list is sorted.
constexpr uint32_t kButtonStyle = 0x50010000;
constexpr uint32_t kEditStyle = 0x50810008;
constexpr uint32_t kStaticStyle = 0x50000000;
constexpr uint32_t kComboStyle = 0x50A1000B | CBS_SORT;
// Entries read back at most this many characters and the zero.
constexpr int kReadCapacity = 100;

// Maps a template atom to its window class name; any other atom gives "".
const char* ClassName(uint16_t atom) {
    switch (atom) {
        case LoginTemplate::kButton: return "BUTTON";
        case LoginTemplate::kEdit: return "EDIT";
        case LoginTemplate::kStatic: return "STATIC";
        case LoginTemplate::kComboBox: return "COMBOBOX";
    }
    return "";
}

// The default captions, converted once from the source's UTF-8.
std::string Text(const char* utf8) { return Utf8ToCp1250(utf8); }

}  // namespace

// ---- LoginTemplate ------------------------------------------------------------------

LoginTemplate::LoginTemplate() {
    // A control's place as left, top, right and bottom in dialog units, which SetItem turns into a
    // position and a size.
    struct Place {
        uint16_t atom;
        uint16_t id;
        RECT rect;
    };
    // For example, the user entry {60, 7, 150, 19} becomes x 60, y 7, cx 90, cy 12. Every item
    // starts with empty text, and InitDialog sets the captions.
    const Place places[] = {
        {kStatic, TRdmLogin::kUserCaptionId, {10, 9, 58, 19}},
        {kEdit, TRdmLogin::kUserEntryId, {60, 7, 150, 19}},
        {kStatic, TRdmLogin::kPasswordCaptionId, {10, 24, 58, 34}},
        {kEdit, TRdmLogin::kPasswordEntryId, {60, 22, 150, 34}},
        {kStatic, TRdmLogin::kDatabaseCaptionId, {10, 39, 58, 49}},
        {kComboBox, TRdmLogin::kServiceChoiceId, {60, 37, 150, 125}},
        {kButton, TRdmLogin::kConfirmId, {22, 55, 72, 70}},
        {kButton, TRdmLogin::kCancelId, {85, 55, 135, 70}},
    };
    for (const Place& place : places) SetItem(place.atom, place.id, &place.rect, nullptr);
}

// A new item is built with its style chosen by class. It replaces, in place and with every field,
// an existing item of the same id, so the control order stays the same; otherwise it is appended.
// With no rect the Item keeps its own position and size, and an unknown class keeps its own style.
void LoginTemplate::SetItem(uint16_t classAtom, uint16_t id, const RECT* rect, const char* text) {
    Item item;
    item.classAtom = classAtom;
    item.id = id;
    if (rect) {
        item.x = static_cast<int16_t>(rect->left);
        item.y = static_cast<int16_t>(rect->top);
        item.cx = static_cast<int16_t>(rect->right - rect->left);
        item.cy = static_cast<int16_t>(rect->bottom - rect->top);
    }
    switch (classAtom) {
        case kButton: item.style = kButtonStyle | (id == TRdmLogin::kConfirmId ? BS_DEFPUSHBUTTON : 0); break;
        case kEdit: item.style = kEditStyle | (id == TRdmLogin::kPasswordEntryId ? ES_PASSWORD : 0); break;
        case kStatic: item.style = kStaticStyle; break;
        case kComboBox: item.style = kComboStyle; break;
    }
    // A null text is stored as an empty string.
    item.text = text ? text : "";
    for (Item& existing : m_items) {
        if (existing.id == id) {
            existing = item;
            return;
        }
    }
    m_items.push_back(item);
}

// The dialog has no items of its own, because InitDialog creates the controls. The font height
// turns points into pixels at 96 per inch, and it is negative to ask for the character height. For
// example, 8 points gives -11, and a width of 160 dialog units with an 8-pixel cell gives 320
// pixels.
INT_PTR LoginTemplate::BuildAndShow(DLGPROC proc, LPARAM param) const {
    // Dialog units: a quarter of the font's cell width, an eighth of its height.
    LOGFONT font;
    font.height = -MulDiv(kPointSize, 96, 72);
    const SIZE cell = FixedPitchCell(font);
    DialogTemplate dialog;
    dialog.style = kStyle;
    dialog.exStyle = kExStyle;
    dialog.pointSize = kPointSize;
    dialog.faceName = kFaceName;
    dialog.cx = MulDiv(kWidth, cell.cx, 4);
    dialog.cy = MulDiv(kHeight, cell.cy, 8);
    // Returns the value passed to EndDialog, or -1 when the dialog was not shown.
    return GetWindowSystem().DialogBoxIndirectParam(nullptr, dialog, nullptr, proc, param);
}

// ---- TRdmLogin ------------------------------------------------------------------

TRdmLogin::TRdmLogin()
    : m_userCaption(Text("Felhasználó:")),
      m_passwordCaption(Text("Jelszó:")),
      m_databaseCaption(Text("Adatbázis:")),
      m_confirmText(Text("Rendben")),
      m_cancelText(Text("Mégse")),
      m_title(Text("Bejelentkezés")) {}

// Upper-cased the same way as the list entries in InitDialog, so the exact search finds it there.
void TRdmLogin::SetService(const std::string& service) { m_service = win::crt::UpperCp1250(service); }

// An empty argument keeps the current text, while allowServiceChoice is applied every time.
void TRdmLogin::SetCaptions(const std::string& userCaption, const std::string& passwordCaption,
                            const std::string& databaseCaption, const std::string& confirmText,
                            const std::string& cancelText, const std::string& title, bool allowServiceChoice) {
    if (!userCaption.empty()) m_userCaption = userCaption;
    if (!passwordCaption.empty()) m_passwordCaption = passwordCaption;
    if (!databaseCaption.empty()) m_databaseCaption = databaseCaption;
    if (!confirmText.empty()) m_confirmText = confirmText;
    if (!cancelText.empty()) m_cancelText = cancelText;
    if (!title.empty()) m_title = title;
    m_allowServiceChoice = allowServiceChoice;
}

bool TRdmLogin::Run() {
    // -1 (not shown, or nobody answered) is a cancel, not a confirmation.
    return m_template.BuildAndShow(&TRdmLogin::DialogProc, reinterpret_cast<LPARAM>(this)) == kConfirmId;
}

// Messages that come before WM_INITDIALOG find no object in DWLP_USER and return FALSE, so the
// default handling applies.
INT_PTR TRdmLogin::DialogProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& ws = GetWindowSystem();
    if (message == WM_INITDIALOG) {
        // The dialog finds its object through its own data, not a global.
        ws.SetWindowLongPtr(dialog, DWLP_USER, lParam);
        reinterpret_cast<TRdmLogin*>(lParam)->InitDialog(dialog);
        return TRUE;
    }
    auto* self = reinterpret_cast<TRdmLogin*>(ws.GetWindowLongPtr(dialog, DWLP_USER));
    if (message != WM_COMMAND || !self) return FALSE;
    const uint16_t id = LOWORD(wParam);
    const uint16_t notification = HIWORD(wParam);
    // Notification 0 is a button click. Confirm ends the dialog with 1 and Cancel ends it with 0.
    if (notification == 0 && (id == kConfirmId || id == kCancelId)) {
        ws.EndDialog(dialog, id == kConfirmId ? 1 : 0);
        return TRUE;
    }
    // Only these notifications change the stored values; every other message is left to the
    // default handling.
    if (id == kServiceChoiceId && notification == CBN_SELCHANGE) {
        self->m_service = self->ReadText(dialog, kServiceChoiceId);
    } else if (notification == EN_CHANGE && (id == kUserEntryId || id == kPasswordEntryId)) {
        (id == kUserEntryId ? self->m_user : self->m_password) = self->ReadText(dialog, id);
    } else {
        return FALSE;
    }
    self->UpdateConfirm(dialog);
    return TRUE;
}

// Uses the same font cell as BuildAndShow, so the controls match the dialog's size: x times cell
// width over 4, and y times cell height over 8. For example, with a 7 by 14 cell, x 60 becomes 105
// pixels and a height of 12 becomes 21.
void TRdmLogin::InitDialog(HWND dialog) {
    WindowSystem& ws = GetWindowSystem();
    // The template's items become the dialog's controls, placed in pixels.
    LOGFONT font;
    font.height = -MulDiv(LoginTemplate::kPointSize, 96, 72);
    const SIZE cell = FixedPitchCell(font);
    for (const LoginTemplate::Item& item : m_template.Items()) {
        // The returned handle is not kept; each control is found again by its id.
        ws.CreateWindowEx(item.exStyle, ClassName(item.classAtom), item.text.c_str(), item.style,
                          MulDiv(item.x, cell.cx, 4), MulDiv(item.y, cell.cy, 8), MulDiv(item.cx, cell.cx, 4),
                          MulDiv(item.cy, cell.cy, 8), dialog, item.id, nullptr);
    }
    const HWND userEntry = ws.GetDlgItem(dialog, kUserEntryId);
    const HWND passwordEntry = ws.GetDlgItem(dialog, kPasswordEntryId);
    ws.SetWindowText(userEntry, m_user.c_str());
    ws.SetWindowText(passwordEntry, m_password.c_str());
    // ReadText keeps at most kReadCapacity - 1, that is 99, characters of an entry.
    ws.SendMessage(userEntry, EM_LIMITTEXT, kEntryLimit, 0);
    ws.SendMessage(passwordEntry, EM_LIMITTEXT, kEntryLimit, 0);
    ws.SetWindowText(ws.GetDlgItem(dialog, kUserCaptionId), m_userCaption.c_str());
    ws.SetWindowText(ws.GetDlgItem(dialog, kPasswordCaptionId), m_passwordCaption.c_str());
    ws.SetWindowText(ws.GetDlgItem(dialog, kDatabaseCaptionId), m_databaseCaption.c_str());
    ws.SetWindowText(ws.GetDlgItem(dialog, kConfirmId), m_confirmText.c_str());
    ws.SetWindowText(ws.GetDlgItem(dialog, kCancelId), m_cancelText.c_str());
    ws.SetWindowText(dialog, m_title.c_str());

    const HWND choice = ws.GetDlgItem(dialog, kServiceChoiceId);
    ws.SendMessage(choice, CB_RESETCONTENT, 0, 0);
    // Upper-cases m_services in place, so the object's list stays upper-cased after the dialog.
    // The combo box sorts the entries itself.
    for (std::string& service : m_services) {
        service = win::crt::UpperCp1250(service);
        ws.SendMessage(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(service.c_str()));
    }
    // The entry shown is the service the login uses: the one of its name,
    // never a longer name that begins with it; a service the list lacks is
    // shown as it was given.
    bool selectionFailed = false;
    const LRESULT current = ws.SendMessage(choice, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(m_service.c_str()));
    // If the found entry cannot be selected, Confirm starts disabled; a service that is not in the
    // list goes into the combo's text instead.
    if (current != CB_ERR)
        selectionFailed = ws.SendMessage(choice, CB_SETCURSEL, static_cast<WPARAM>(current), 0) == CB_ERR;
    else
        ws.SetWindowText(choice, m_service.c_str());
    // Confirm starts enabled only when the user, password and service were all given before Run.
    UpdateConfirm(dialog, selectionFailed);
    // Disabling the list keeps the given service, which the user then cannot change.
    ws.EnableWindow(choice, m_allowServiceChoice);
}

void TRdmLogin::UpdateConfirm(HWND dialog, bool selectionFailed) {
    const bool complete = !m_user.empty() && !m_password.empty() && !m_service.empty() && !selectionFailed;
    GetWindowSystem().EnableWindow(GetWindowSystem().GetDlgItem(dialog, kConfirmId), complete);
}

// Empty text or a failed read yields "", because the length counts only the characters copied into
// the zeroed buffer.
std::string TRdmLogin::ReadText(HWND dialog, int id) const {
    char buffer[kReadCapacity] = {};
    const int length = GetWindowSystem().GetWindowText(GetWindowSystem().GetDlgItem(dialog, id), buffer, kReadCapacity);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}
