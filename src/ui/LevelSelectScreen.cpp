/*
 * Shows a long list of levels through a fixed set of tiles. Initialize copies the list, makes the
 * tiles if there are none yet and opens a page; ShowPage then repaints the same tiles from data_
 * whenever the page turns. A tile's click carries only its slot, which Choose combines with page_
 * to find the level. page_, cells_ and data_ therefore have to agree, and ShowPage is what brings
 * them in line after a change.
 */
#include "ui/LevelSelectScreen.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

#include <algorithm>
#include <string>

namespace sb {

SB_REGISTER_COMPONENT(LevelSelectScreen);

void LevelSelectScreen::Reflect(Fields& f) {
    f("cellTemplate", cellTemplate);
    f("grid", grid);
    f("columns", columns);
    f("rowsPerPage", rowsPerPage);
    f("cellSize", cellSize);
    f("spacing", spacing);
    f("titleText", titleText);
    f("pageText", pageText);
    f("previousPage", previousPage);
    f("nextPage", nextPage);
    f.RequireRef("cellTemplate", cellTemplate, "is required: the tile every level is shown on");
    f.RequireRef("grid", grid, "is required: where the tiles are laid out");
    f.Require(columns >= 1 && columns <= 8, "columns", "must be 1 to 8");
    f.Require(rowsPerPage >= 1 && rowsPerPage <= 8, "rowsPerPage", "must be 1 to 8");
    f.Require(cellSize.x > 0 && cellSize.y > 0, "cellSize", "must be positive");
}

// Show runs before Initialize, so on the first showing cells_ is still empty here and MakeCells
// does the listening. On later showings the tiles exist already and this call connects them.
void LevelSelectScreen::OnActivate() {
    if (Button* b = previousPage.Get()) subscriptions += b->OnClick.Listen([this] { ShowPage(page_ - 1); });
    if (Button* b = nextPage.Get()) subscriptions += b->OnClick.Listen([this] { ShowPage(page_ + 1); });
    ListenToCells();
}

void LevelSelectScreen::ListenToCells() {
    // The lambda captures the slot, not a level, so turning the page needs no new listeners.
    for (size_t slot = 0; slot < cells_.size(); ++slot)
        if (LevelSelectCell* cell = cells_[slot].Get())
            if (Button* b = cell->button.Get())
                subscriptions += b->OnClick.Listen([this, slot] { Choose(static_cast<int>(slot)); });
}

void LevelSelectScreen::MakeCells() {
    const Entity* templ = cellTemplate.Get();
    UiRect* parent = grid.Get();
    if (!templ || !parent) return;
    const int slots = columns * rowsPerPage;
    for (int slot = 0; slot < slots; ++slot) {
        Entity& made = Instantiate(*templ, &parent->GetTransform());
        made.SetName("Cell" + std::to_string(slot + 1)); // tiles in reading order: Cell1, Cell2, ...
        auto* cell = made.GetComponent<LevelSelectCell>();
        auto* rect = made.GetComponent<UiRect>();
        // Both components are needed to place and fill a tile. When the first copy lacks one, it
        // is destroyed and cells_ stays empty, so the next Initialize tries again.
        if (!cell || !rect) {
            Log::Error("LevelSelectScreen: the tile template " + templ->Name() +
                       " needs a LevelSelectCell and a UiRect on its root; no levels are shown");
            Destroy(made);
            return;
        }
        // Slots fill row by row. With 3 columns, slot 7 is column 1, row 2; at the default size
        // and spacing its anchoredPosition is (320, -640).
        const int column = slot % columns, row = slot / columns;
        // Anchor and pivot both sit at the top-left corner, so offsets count from there, and y is
        // negated because rows go downwards.
        rect->anchorMin = rect->anchorMax = Vec2(0, 1);
        rect->pivot = Vec2(0, 1);
        rect->sizeDelta = cellSize;
        rect->anchoredPosition = Vec2(column * (cellSize.x + spacing.x), -row * (cellSize.y + spacing.y));
        cells_.emplace_back(*cell);
    }
    ListenToCells();
}

void LevelSelectScreen::Initialize(const std::any& data) {
    const auto* list = std::any_cast<LevelSelectData>(&data);
    // The screen keeps its own copy, since pages are turned long after the caller's data may be
    // gone. Data of another type gives an empty list, which also clears levels from an earlier
    // showing.
    data_ = list ? *list : LevelSelectData{};
    if (cells_.empty()) MakeCells();
    if (Text* title = titleText.Get()) title->text = data_.title;
    // Open where play stands: the page of the level "Start" plays.
    int next = 0;
    for (size_t i = 0; i < data_.rows.size(); ++i)
        if (data_.rows[i].next) next = static_cast<int>(i);
    // Integer division gives the page: with 12 tiles, position 17 opens page 1, the second one.
    // With no row marked next, position 0 opens the first page.
    ShowPage(next / std::max(1, columns * rowsPerPage));
}

int LevelSelectScreen::PageCount() const {
    const int perPage = std::max(1, columns * rowsPerPage);
    // Rounds up, so a partly filled last page counts: 30 levels at 12 a page give (30 + 11) / 12 =
    // 3. An empty list still has one page, which keeps the clamp in ShowPage valid.
    return std::max(1, (static_cast<int>(data_.rows.size()) + perPage - 1) / perPage);
}

void LevelSelectScreen::ShowPage(int page) {
    // Page numbers out of range are accepted and clamped, so the arrows can pass page_ - 1 or
    // page_ + 1 unchecked.
    page_ = std::clamp(page, 0, PageCount() - 1);
    const int first = page_ * columns * rowsPerPage;
    for (size_t slot = 0; slot < cells_.size(); ++slot) {
        LevelSelectCell* cell = cells_[slot].Get();
        if (!cell) continue;
        const size_t position = static_cast<size_t>(first) + slot;
        const bool used = position < data_.rows.size();
        // Tiles past the end of the list are switched off: page 2 of 30 levels uses slots 0 to 5
        // for positions 24 to 29 and hides the other six.
        cell->GetEntity().SetActive(used);
        if (used) cell->Show(data_.rows[position]);
    }
    const bool paged = PageCount() > 1;
    if (Text* text = pageText.Get())
        text->text = paged ? std::to_string(page_ + 1) + " / " + std::to_string(PageCount()) : std::string();
    if (Button* b = previousPage.Get()) b->GetEntity().SetActive(paged && page_ > 0);
    if (Button* b = nextPage.Get()) b->GetEntity().SetActive(paged && page_ + 1 < PageCount());
}

LevelSelectCell* LevelSelectScreen::CellOf(int position) const {
    // A level on another page falls outside the slots: with 12 tiles on page 1, position 15 is
    // slot 3, while position 5 gives -7 and so null.
    const int slot = position - page_ * columns * rowsPerPage;
    if (slot < 0 || slot >= static_cast<int>(cells_.size()) || position >= static_cast<int>(data_.rows.size()))
        return nullptr;
    return cells_[static_cast<size_t>(slot)].Get();
}

void LevelSelectScreen::Choose(int slot) {
    const size_t position = static_cast<size_t>(page_ * columns * rowsPerPage + slot);
    // Checks the row again besides the button's own interactable state, so a locked or absent
    // level is never sent.
    if (position >= data_.rows.size() || data_.rows[position].locked) return;
    const std::any choice = LevelSelectChoice{static_cast<int>(position)};
    EventsManager::Instance().Send(EventKeys::LevelSelectPlay, std::span<const std::any>(&choice, 1));
}

} // namespace sb
