#pragma once
// Fills a snapping pager with pages of a level grid (rows x columns of one level template),
// pooling the page objects, and tells a listener which page and which level each slot shows.
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine::ui {
class RectTransform;
class ScrollView;
}  // namespace engine::ui

namespace Zozid {

class APHorizontalScrollRectSnap;

class IScrollRectLevel {
public:
    virtual ~IScrollRectLevel() = default;
    virtual void OnUpdatePage(int pageIndex, engine::ui::RectTransform* target) = 0;
    virtual void OnUpdateLevel(int pageIndex, int levelIndex, engine::ui::RectTransform* target) = 0;
};

class APScrollRectLevel : public engine::Component {
public:
    // The object whose IScrollRectLevel component listens; a different one is looked up afresh.
    engine::SceneObject* EventListener() const { return _eventListener.Get(); }
    void SetEventListener(engine::SceneObject* listener);
    // Templates: engine object templates by name (Engine::ObjectTemplates()), used from the next
    // Rebuild. No page template: an empty rectangle.
    const std::string& PageTemplate() const { return _pageTemplate; }
    void SetPageTemplate(std::string name) { _pageTemplate = std::move(name); }
    const std::string& LevelTemplate() const { return _levelTemplate; }
    void SetLevelTemplate(std::string name) { _levelTemplate = std::move(name); }

    int PageCount() const { return _pageCount; }
    void SetPageCount(int n) { _pageCount = n < 0 ? 0 : n; }
    int Width() const { return _width; }
    void SetWidth(int n) { _width = n < 0 ? 0 : n; }
    int Height() const { return _height; }
    void SetHeight(int n) { _height = n < 0 ? 0 : n; }
    // The page template's size, else this object's.
    engine::Vec2 PageSize() const;
    engine::ui::ScrollView* SR() const;
    APHorizontalScrollRectSnap* HSRS() const;
    IScrollRectLevel* Listener() const;
    const std::vector<engine::Handle<engine::ui::RectTransform>>& Pages() const { return _pages; }

    void Rebuild();
    void Rebuild(int pageCount, int colCount, int rowCount);
    void Invalidate();
    engine::ui::RectTransform* GetPage(int colCount, int rowCount);
    void UpdateLevels();
    static std::vector<engine::ui::RectTransform*> GetChildren(engine::ui::RectTransform* parent);
    void UpdateRow(engine::ui::RectTransform* page, int rowCount, int colCount);
    void UpdateCol(engine::ui::RectTransform* row, int colCount);
    void OnChangeItem(int /*index*/, engine::ui::RectTransform* /*item*/) {}

    void OnActivate() override;
    void OnDeactivate() override;

private:
    engine::Handle<engine::SceneObject> _eventListener;
    std::string _pageTemplate, _levelTemplate;
    int _pageCount = 0, _width = 0, _height = 0;
    std::vector<engine::Handle<engine::ui::RectTransform>> _pages;
    std::vector<engine::Handle<engine::ui::RectTransform>> _pagePool;
    mutable engine::Handle<engine::Component> _listenerComponent;
    mutable IScrollRectLevel* _listener = nullptr;
    int changeListener_ = 0;
};

}  // namespace Zozid
