// RdmStoreTab: server moves and finds (one server step, then the whole tree
// below is reloaded), navigation over the stored rows, re-reading the
// current row, and the detail loading that goes with them.
#include <algorithm>
#include <functional>

#include "DbDescError.h"
#include "RdmStoreTab.h"
#include "ScopedKey.h"

namespace {

// Positions a store table, which keeps found records as rows grouped under owner rows and has
// child tables below it. Server moves, bookmark and cursor jumps, and finds first refuse when
// changes wait below, and most also refuse when the table has an owner. Each then runs one
// RdmTable step, resets and reloads the tree, and repositions through AfterRecordFound or
// StoreListFind. ListMove, GoToPos, ListNext and SetListPos work only over the stored rows, and
// PositionChildren passes each new current row on to the group-mode children. ReadCurrentRec
// re-reads one row and its subtree, ReloadGroup fetches one owner's details again, and
// NextCombination steps through every combination of current rows.
constexpr int kBadMoveCode = 2005;
constexpr int kRefused = 2012;
constexpr int kChangesWait = 2014;
constexpr int32_t kOptionOneStep = 4;
constexpr int32_t kMoveNone = 5;

}  // namespace

// ---- the common steps of the server moves and finds ----------------------------------

void RdmStoreTab::RefuseServerStep(int line) const {
    // The reload that follows would drop what waits anywhere below.
    if (m_owner || SubtreeHoldsChanges()) Refuse(kRefused, line);
}

// Every successful server step ends here. With reset the tree is reset first; the Keep finds pass
// false. Then the current record and every detail level are reloaded, and ListMove(0, childCode)
// makes the first stored row current and positions the children. It always returns true, so the
// server step alone decides the caller's result.
bool RdmStoreTab::AfterRecordFound(int childCode, bool reset) {
    if (reset) ResetTree(true);
    ReloadCurrent();
    ReloadChildren();
    SetListPos(0);
    ListMove(0, childCode);
    return true;
}

// ---- server moves -----------------------------------------------------------------------

bool RdmStoreTab::Move(int32_t code, int childCode) {
    // In IsHungViewMaster mode the move stays on the stored rows: there is no refusal check and no
    // server step.
    if (IsHungViewMaster()) return ListMove(code, childCode);
    RefuseServerStep(__LINE__);
    // A failed server move returns false before the tree is reset or reloaded.
    if (!RdmTable::Move(code)) return false;
    return AfterRecordFound(childCode, true);
}

bool RdmStoreTab::MoveByKey(int32_t code, const std::string& key, int childCode) {
    if (IsHungViewMaster()) return ListMove(code, childCode);
    RefuseServerStep(__LINE__);
    if (!RdmTable::MoveByKey(code, key)) return false;
    return AfterRecordFound(childCode, true);
}

// Unlike RefuseServerStep, this refuses only pending changes below; an owned table is not refused.
bool RdmStoreTab::GoToBookmarkReload(const std::string& name, int childCode) {
    // Rows changed in deferred mode here or below would be lost by the reload.
    if (SubtreeHoldsChanges()) Refuse(kRefused, __LINE__);
    if (!RdmTable::GoToBookmark(name)) return false;
    // The bookmark only positions the server; the record comes from a read.
    if (!RdmTable::ReadCurrentRec(false)) return false;
    return AfterRecordFound(childCode, true);
}

// Forwards unchanged to GoToBookmarkReload.
bool RdmStoreTab::GoToBookmarkReloadEx(const std::string& name, int childCode) {
    return GoToBookmarkReload(name, childCode);
}

// Unlike Move, this has no IsHungViewMaster shortcut: after the refusal check the cursor step
// always goes to the server.
bool RdmStoreTab::CursorMove(const std::string& name, int32_t code, int childCode) {
    RefuseServerStep(__LINE__);
    if (!RdmTable::CursorMove(name, code)) return false;
    return AfterRecordFound(childCode, true);
}

// ---- record finds -------------------------------------------------------------------------

bool RdmStoreTab::StoreRecordFind(const std::function<bool()>& search, int childCode, bool reset) {
    // In IsHungViewMaster mode the find only reports whether any rows are stored; no search runs
    // and the position is kept.
    if (IsHungViewMaster()) return GetListCount() > 0;
    RefuseServerStep(__LINE__);
    // The fixed column values are written into the fields first, so the server search is made with
    // them.
    SetColumnValues();
    if (!search()) return false;
    return AfterRecordFound(childCode, reset);
}

bool RdmStoreTab::StoreFindRec(int childCode, bool reset) {
    // RdmTable:: is named so the lambda calls the base search, not this class's FindRec that takes
    // a child code.
    return StoreRecordFind([this] { return RdmTable::FindRec(); }, childCode, reset);
}

bool RdmStoreTab::StoreFindRecNext(int childCode, bool reset) {
    return StoreRecordFind([this] { return RdmTable::FindRecNext(); }, childCode, reset);
}

bool RdmStoreTab::StoreFindRecPrev(int childCode, bool reset) {
    return StoreRecordFind([this] { return RdmTable::FindRecPrev(); }, childCode, reset);
}

// The Keep variants pass reset false, so the record and details are reloaded without ResetTree
// first.
bool RdmStoreTab::FindRec(int childCode) { return StoreFindRec(childCode, true); }
bool RdmStoreTab::FindRecKeep(int childCode) { return StoreFindRec(childCode, false); }
bool RdmStoreTab::FindRecByKey(const std::string& key, int childCode) {
    // The key defined here stays defined after the find; nothing restores the previous one.
    DefineKey(key);
    return StoreFindRec(childCode, true);
}
bool RdmStoreTab::FindRecByKeyKeep(const std::string& key, int childCode) {
    DefineKey(key);
    return StoreFindRec(childCode, false);
}
bool RdmStoreTab::FindRecNext(int childCode) { return StoreFindRecNext(childCode, true); }
bool RdmStoreTab::FindRecNextKeep(int childCode) { return StoreFindRecNext(childCode, false); }
bool RdmStoreTab::FindRecNextByKey(const std::string& key, int childCode) {
    DefineKey(key);
    return StoreFindRecNext(childCode, true);
}
bool RdmStoreTab::FindRecNextByKeyKeep(const std::string& key, int childCode) {
    DefineKey(key);
    return StoreFindRecNext(childCode, false);
}
bool RdmStoreTab::FindRecPrev(int childCode) { return StoreFindRecPrev(childCode, true); }
bool RdmStoreTab::FindRecPrevKeep(int childCode) { return StoreFindRecPrev(childCode, false); }
bool RdmStoreTab::FindRecPrevByKey(const std::string& key, int childCode) {
    DefineKey(key);
    return StoreFindRecPrev(childCode, true);
}
bool RdmStoreTab::FindRecPrevByKeyKeep(const std::string& key, int childCode) {
    DefineKey(key);
    return StoreFindRecPrev(childCode, false);
}

// ---- list finds ----------------------------------------------------------------------------

bool RdmStoreTab::StoreListFind(const std::function<bool()>& search, int32_t moveCode, bool reset) {
    // Works like StoreRecordFind, but LoadAll stores every found record. With reset false (the Add
    // variants) nothing is reset and the position does not move, so the new rows join the rows
    // already stored. With reset, FindList(key, 0) resets the tree, loads all rows, reloads the
    // details, then makes row 0 current through ListMove(0, 0).
    if (IsHungViewMaster()) return GetListCount() > 0;
    RefuseServerStep(__LINE__);
    SetColumnValues();
    if (!search()) return false;
    if (reset) ResetTree(true);
    LoadAll();
    ReloadChildren();
    if (reset) {
        SetListPos(0);
        // moveCode is also passed as the child code, so when there are children it must be a code
        // PositionChildren accepts.
        ListMove(moveCode, moveCode);
    }
    return true;
}

bool RdmStoreTab::StoreFindList(const std::string& key, int32_t moveCode, bool reset) {
    // The server find gets kMoveNone, and moveCode is applied afterwards over the stored rows. key
    // is captured by reference, which holds because the lambda runs before StoreListFind returns.
    return StoreListFind([this, &key] { return RdmTable::FindList(key, kMoveNone); }, moveCode, reset);
}
bool RdmStoreTab::FindList(const std::string& key, int32_t moveCode) { return StoreFindList(key, moveCode, true); }
bool RdmStoreTab::FindListAdd(const std::string& key) { return StoreFindList(key, kMoveNone, false); }

bool RdmStoreTab::StoreFindListOr(const std::string& key, int32_t moveCode, bool reset) {
    return StoreListFind([this, &key] { return RdmTable::FindListOr(key, kMoveNone); }, moveCode, reset);
}
bool RdmStoreTab::FindListOr(const std::string& key, int32_t moveCode) { return StoreFindListOr(key, moveCode, true); }
bool RdmStoreTab::FindListOrAdd(const std::string& key) { return StoreFindListOr(key, kMoveNone, false); }

bool RdmStoreTab::StoreFindGreater(const std::string& key, int32_t moveCode, bool reset) {
    return StoreListFind([this, &key] { return RdmTable::FindGreater(key, kMoveNone); }, moveCode, reset);
}
bool RdmStoreTab::FindGreater(const std::string& key, int32_t moveCode) {
    return StoreFindGreater(key, moveCode, true);
}
bool RdmStoreTab::FindGreaterAdd(const std::string& key) { return StoreFindGreater(key, kMoveNone, false); }

bool RdmStoreTab::StoreFindLess(const std::string& key, int32_t moveCode, bool reset) {
    return StoreListFind([this, &key] { return RdmTable::FindLess(key, kMoveNone); }, moveCode, reset);
}
bool RdmStoreTab::FindLess(const std::string& key, int32_t moveCode) { return StoreFindLess(key, moveCode, true); }
bool RdmStoreTab::FindLessAdd(const std::string& key) { return StoreFindLess(key, kMoveNone, false); }

bool RdmStoreTab::StoreFindNotEqual(const std::string& field, int32_t moveCode, bool reset) {
    return StoreListFind([this, &field] { return RdmTable::FindNotEqual(field, kMoveNone); }, moveCode, reset);
}
bool RdmStoreTab::FindNotEqual(const std::string& field, int32_t moveCode) {
    return StoreFindNotEqual(field, moveCode, true);
}
bool RdmStoreTab::FindNotEqualAdd(const std::string& field) { return StoreFindNotEqual(field, kMoveNone, false); }

bool RdmStoreTab::StoreFindBetween(const std::string& key, int32_t moveCode, bool reset) {
    return StoreListFind([this, &key] { return RdmTable::FindBetween(key, kMoveNone); }, moveCode, reset);
}
bool RdmStoreTab::FindBetween(const std::string& key, int32_t moveCode) {
    return StoreFindBetween(key, moveCode, true);
}
bool RdmStoreTab::FindBetweenAdd(const std::string& key) { return StoreFindBetween(key, kMoveNone, false); }

// ---- navigation over the stored rows -------------------------------------------------------

bool RdmStoreTab::ListMove(int32_t code, int childCode) {
    // The codes are 0 first, 1 previous, 2 next, 3 last, and kMoveNone for no row (target -1).
    // Without rows the tree below is cleared, and only the pair kMoveNone, kChildNone counts as
    // success.
    const RdmRowList* rows = CurrentRows();
    if (!rows || rows->empty()) {
        ClearPositionTree();
        return code == kMoveNone && childCode == kChildNone;
    }
    const auto count = static_cast<int32_t>(rows->size());
    const int32_t position = Position();
    int32_t target = -1;
    switch (code) {
        case 0: target = 0; break;
        case 1:
            // At the first row, or with no row current, there is no previous row: the call returns
            // false and the position is unchanged.
            if (position < 1) return false;
            target = position - 1;
            break;
        case 2:
            // With count 5, position 4 gives 5 >= 5 and returns false; position 2 gives target 3.
            if (position + 1 >= count) return false;
            target = position + 1;
            break;
        case 3: target = count - 1; break;
        case kMoveNone: target = -1; break;
        default: Refuse(kBadMoveCode, __LINE__);
    }
    return MakeCurrent(target, childCode);
}

bool RdmStoreTab::GoToPos(int32_t position, int childCode) {
    // Only a missing row list clears the tree here. An empty list goes on to MakeCurrent, where
    // only -1 succeeds.
    if (!CurrentRows()) {
        ClearPositionTree();
        return position == -1 && childCode == kChildNone;
    }
    return MakeCurrent(position, childCode);
}

bool RdmStoreTab::ListNext() {
    const RdmRowList* rows = CurrentRows();
    // From position -1 the next row is row 0, so a walk can start before the first row.
    const int32_t next = Position() + 1;
    if (!rows || next >= static_cast<int32_t>(rows->size())) return false;
    // MakeCurrent (next, kChildNone) with the rows at hand: every step of a walk comes here.
    const RdmStoredRow& row = *(*rows)[static_cast<size_t>(next)];
    // PositionChildren returns at once when there are no children, so a childless table pays
    // nothing extra per step.
    ShowRow(next, row);
    PositionChildren(row.id, kChildNone);
    return true;
}

bool RdmStoreTab::SetListPos(int32_t position) {
    const RdmRowList* rows = CurrentRows();
    if (!rows) return false;
    // -1 means no current row: the record buffer is cleared and the call succeeds even on an empty
    // list.
    if (position == -1) {
        Position() = -1;
        RdmTable::ClearRecord();
        return true;
    }
    // Out-of-range positions, including negatives other than -1, fail and leave the position and
    // buffer as they were.
    if (position < 0 || position >= static_cast<int32_t>(rows->size())) return false;
    ShowRow(position, *(*rows)[static_cast<size_t>(position)]);
    return true;
}

int32_t RdmStoreTab::GetListPos() const { return Position(); }

int32_t RdmStoreTab::GetListCount() const {
    const RdmRowList* rows = CurrentRows();
    return rows ? static_cast<int32_t>(rows->size()) : 0;
}

bool RdmStoreTab::MakeCurrent(int32_t index, int childCode) {
    // A rejected index returns false before any child is touched.
    if (!SetListPos(index)) return false;
    if (m_children.empty()) return true;
    const RdmStoredRow* row = CurrentRow();
    // With no current row the children are given group -1.
    PositionChildren(row ? row->id : -1, childCode);
    return true;
}

void RdmStoreTab::ClearPositionTree() {
    Position() = -1;
    PositionChildren(-1, kChildNone);
    ClearRecordTree();
}

void RdmStoreTab::PositionChildren(int32_t rowId, int childCode) {
    if (m_children.empty()) return;
    // Only kChildFirst and kChildNone are accepted as child codes.
    if (childCode != kChildFirst && childCode != kChildNone) Refuse(kBadMoveCode, __LINE__);
    for (const auto& [name, child] : m_children) {
        // Children outside group mode keep their own rows and position; only group-mode children
        // follow the owner row.
        if (!child->m_groupMode) continue;
        child->m_currentGroup = rowId;
        // The child's ListMove takes childCode as both codes, so the same choice repeats at every
        // level below.
        child->ListMove(childCode, childCode);
    }
}

// ---- re-reading the current row ---------------------------------------------------------------

bool RdmStoreTab::ReadCurrentRec(bool strict) {
    // The re-read replaces the detail rows of the whole subtree: refused
    // before any of them is touched.
    if (SubtreeHoldsChanges()) Refuse(kChangesWait, __LINE__);
    RdmPositionGuard guard(*this);
    // An owned table re-reads its whole current group: the group's rows are removed and fetched
    // again from the server.
    if (m_owner) {
        if (m_currentGroup != -1) {
            RemoveGroupRows(m_currentGroup, true, true);
            ReloadGroup(m_currentGroup);
        }
        guard.End();
        // The reloaded rows have new ids and the record buffer holds the
        // group's last row: the row at the position is made current again,
        // so that the buffer and the children follow it.
        if (!MakeCurrent(GetListPos(), kChildFirst)) MakeCurrent(-1, kChildNone);
        return true;
    }
    RdmStoredRow* row = CurrentRow();
    if (row) {
        // The children's rows under this row are dropped before the re-read; UpdateChildrenForRow
        // fetches them again.
        for (const auto& [name, child] : m_children) child->RemoveGroupRows(row->id, true, true);
    }
    if (!CurrentRows()) Refuse(kRefused, __LINE__);
    if (!row) {
        guard.End();
        return true;
    }
    LoadRow(*row);
    // The sort field's text is taken before the re-read. SortList runs below only if the text
    // changes, for example from 'Adams' to 'Young'.
    std::string sortedText;
    if (!m_sortKey.empty()) sortedText = Fld(m_sortKey).GetString();

    // The record is found again through the unique key; the current key comes
    // back on every path.
    ScopedKey noted(*GetDesc(), m_name);
    DefineKey(GetUniqueKeyName());
    const bool found = RdmTable::FindRec();
    noted.Restore();
    // When the record is not found, the call returns false and the stored record is left as it
    // was.
    if (!found) {
        guard.End();
        return false;
    }
    // The buffer just read replaces the stored copy of the record.
    row->record = CopyBuffer();
    // The sort keeps this row current and its record in the buffer, which the
    // children's reload reads.
    if (!m_sortKey.empty() && Fld(m_sortKey).GetString() != sortedText) SortList(m_sortKey, false, 1);
    const bool answer = UpdateChildrenForRow(strict, row->id);
    guard.End();
    return answer;
}

// A child currently showing this row's group re-reads its own row, recursively; every other child
// fetches the group again. After the first false no further re-read runs, but reloads still do,
// and false is returned.
bool RdmStoreTab::UpdateChildrenForRow(bool strict, int32_t rowId) {
    bool answer = true;
    for (const auto& [name, child] : m_children) {
        if (child->m_currentGroup == rowId) {
            if (answer) answer = child->ReadCurrentRec(strict);
        } else {
            child->ReloadGroup(rowId);
        }
    }
    return answer;
}

// ---- detail loading ---------------------------------------------------------------------------

void RdmStoreTab::ReloadChildren() {
    // Only an owned table loads detail rows, but the walk goes on into every child, so the whole
    // subtree is reloaded, parents before children.
    if (m_owner) LoadDetailRows();
    for (const auto& [name, child] : m_children) child->ReloadChildren();
}

// all_of over no filters yields true, so a table without filters stores every listed record.
bool RdmStoreTab::PassesFilters() {
    // The field's equality, the store's: a filter keeps the records that the
    // same condition finds on a table searched by the server.
    return std::all_of(m_filters.begin(), m_filters.end(),
                       [this](const auto& filter) { return Fld(filter.first) == filter.second; });
}

void RdmStoreTab::StoreListedRows(int32_t group) {
    // Walks the records from the last server list find and stores each one that passes the filters
    // under group.
    while (RdmTable::ListNext()) {
        if (PassesFilters()) StoreBuffer(group);
    }
}

void RdmStoreTab::LoadDetailRows() { LoadDetails(true); }

void RdmStoreTab::ReloadGroup(int32_t ownerRowId) {
    // The group's rows go with their details in either mode (outside group
    // mode too, where RemoveGroupRows leaves them and the reload would store
    // them twice).
    RemoveDetailRows(ownerRowId);
    // This needs m_owner: the link fields take the owner's current values before the list find.
    SetLinkValuesFromOwner();
    // If the find fails, the group stays empty, since its old rows are already removed.
    if (!RdmTable::FindList(m_linkKey, kMoveNone)) return;
    // Filtered as a full detail load filters; a group left empty is no error.
    StoreListedRows(ownerRowId);
    const RdmRowGroup* group = m_rows.FindGroup(ownerRowId);
    if (!group) return;
    // The loop walks a copy of the row list, so it does not depend on the group's list staying
    // unchanged while rows load and children update.
    const RdmRowList rows = group->rows;
    for (const RdmStoredRow* row : rows) {
        LoadRow(*row);
        // Each new row is loaded into the buffer before its children update, because their link
        // values are read from this table's fields.
        UpdateChildrenForRow(true, row->id);
    }
}

void RdmStoreTab::SetLinkValuesFromOwner() {
    for (const auto& [master, detail] : m_links) Fld(detail).SetString(m_owner->Fld(master).GetString());
    SetColumnValues();
}

void RdmStoreTab::SetColumnValues() {
    for (const auto& [field, text] : m_columnValues) {
        // A field the owner also knows by that name is skipped; without an owner, every column
        // value is written.
        if (m_owner && m_owner->HasFldName(field, false)) continue;
        Fld(field).SetString(text);
    }
}

// ---- walking every combination of rows -----------------------------------------------------

void RdmStoreTab::NextCombination(int32_t group, bool& found) {
    // Group mode is on for the whole call and is restored on every return path, exceptions
    // included.
    struct GroupModeOn {
        bool& mode;
        bool saved;
        explicit GroupModeOn(bool& flag) : mode(flag), saved(flag) { mode = true; }
        ~GroupModeOn() { mode = saved; }
    } groupModeOn(m_groupMode);

    // If this table cannot show the group, found is set to false, but the walk still goes on.
    if (!GroupRecord(group)) found = false;
    // advance steps this table one row, then steps the children of the new current row. It keeps
    // stepping while the children found nothing, unless kOptionOneStep is set. found ends up
    // telling whether this table moved.
    const auto advance = [this, &found] {
        bool childrenFound = true;
        bool moved = false;
        do {
            moved = ListNext();
            // The current row's children step even when this table could not.
            if (const RdmStoredRow* row = m_children.empty() ? nullptr : CurrentRow()) {
                for (const auto& [name, child] : m_children) child->NextCombination(row->id, childrenFound);
            }
            // The option is read only where it decides: a row without details.
        } while (moved && !childrenFound && !HasTableOption(kOptionOneStep));
        found = moved;
    };
    // While the table has no position in the group yet, the first step is its own.
    if (m_groupPos == -1) {
        advance();
        return;
    }
    // Children are tried last to first, like the digits of a counter, and only while found is
    // false. A child that cannot step is reset with ListMove(0, 0), and the child before it is
    // tried. With children A and B, B steps until its rows end, then B returns to row 0 and A
    // steps.
    if (!m_children.empty()) {
        const RdmStoredRow* row = CurrentRow();
        const int32_t rowId = row ? row->id : -1;
        for (auto child = m_children.rbegin(); child != m_children.rend() && !found; ++child) {
            child->second->NextCombination(rowId, found);
            if (!found) child->second->ListMove(0, 0);
        }
    }
    // No child could step, so this table moves to its next row.
    if (!found) advance();
}
