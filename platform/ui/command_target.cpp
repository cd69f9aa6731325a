/*
 * Each target keeps its handlers in one table that the Map functions fill, and DispatchOwnTable
 * searches it in the order of registration. CCmdUI::DoUpdate sends an update request through the
 * target's OnCmdMsg and, if that goes unanswered, probes for a command handler instead.
 */
#include "platform/ui/command_target.h"

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
    if (!target) return false;
    m_bContinueRouting = false;
    if (target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, false)) return true;
    // The probe runs no command. The result stays false here, because the state came from this
    // fallback and not from an update handler.
    if (disableIfNoHandler) Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, true));
    return false;
}

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler) {
    entries_.push_back({id, id, CN_COMMAND, [h = std::move(handler)](UINT) { h(); }, {}});
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, CommandHandler handler) {
    entries_.push_back({first, last, CN_COMMAND, std::move(handler), {}});
}

void CCmdTarget::MapNotification(UINT id, int code, std::function<void()> handler) {
    entries_.push_back({id, id, code, [h = std::move(handler)](UINT) { h(); }, {}});
}

void CCmdTarget::MapUpdate(UINT id, UpdateHandler handler) {
    entries_.push_back({id, id, CN_UPDATE_COMMAND_UI, {}, std::move(handler)});
}

void CCmdTarget::MapUpdateRange(UINT first, UINT last, UpdateHandler handler) {
    entries_.push_back({first, last, CN_UPDATE_COMMAND_UI, {}, std::move(handler)});
}

bool CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) { return DispatchOwnTable(id, code, ui, probe); }

bool CCmdTarget::DispatchOwnTable(UINT id, int code, CCmdUI* ui, bool probe) {
    for (const Entry& e : entries_) {
        // Both ends of a range are included, and the first matching entry decides: an earlier
        // range 10 to 20 hides a later entry for 15.
        if (id < e.first || id > e.last || e.code != code) continue;
        if (probe) return true;
        if (code == CN_UPDATE_COMMAND_UI) {
            if (!ui) return false;
            ui->m_bContinueRouting = false;
            // Copy: a handler may change the table.
            const UpdateHandler handler = e.update;
            handler(ui);
            // A handler that sets m_bContinueRouting passes the decision on.
            return !ui->m_bContinueRouting;
        }
        // Copied for the same reason: a handler that maps another command can make entries_
        // reallocate.
        const CommandHandler handler = e.command;
        handler(id);
        return true;
    }
    return false;
}
