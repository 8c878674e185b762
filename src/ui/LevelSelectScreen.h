#pragma once
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "ui/LevelSelectCell.h"
#include "ui/LevelSelectData.h"
#include "ui/ScreenBase.h"

#include <vector>

namespace sb {

class Entity;

// Every level of the list in play as tiles, a page of `columns` x `rowsPerPage` at a time (a pack
// may hold dozens), opening on the page of the level "Start" plays. A tile that is not locked
// sends "LevelSelect/Play" with its level's place (LevelSelectChoice); the arrows turn the pages;
// the back button (a ButtonClickListener) sends "LevelSelect/Back". The tiles are made from
// `cellTemplate` once, the first time the screen is shown, and reused for every page.
class LevelSelectScreen final : public ScreenBase {
public:
    void Reflect(Fields& f) override;

    Ref<Entity> cellTemplate; // a tile with a LevelSelectCell on its root
    Ref<UiRect> grid;         // the tiles' parent; the page is laid out from its top-left corner
    int columns = 3;
    int rowsPerPage = 4;
    Vec2 cellSize{280, 280}; // canvas units
    Vec2 spacing{40, 40};
    Ref<Text> titleText;
    Ref<Text> pageText; // "2 / 4"; empty with one page
    Ref<Button> previousPage;
    Ref<Button> nextPage;

    // Expects a LevelSelectData; anything else shows no levels.
    void Initialize(const std::any& data) override;

    int Page() const { return page_; }
    int PageCount() const;
    void ShowPage(int page);
    // The tile showing the level at `position` on the current page, or null.
    LevelSelectCell* CellOf(int position) const;

protected:
    void OnActivate() override;

private:
    void MakeCells();
    void ListenToCells();
    void Choose(int slot);

    std::vector<Ref<LevelSelectCell>> cells_;
    LevelSelectData data_;
    int page_ = 0;
};

} // namespace sb
