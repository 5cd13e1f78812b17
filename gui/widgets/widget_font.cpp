#include "gui/widgets/widget_font.h"

#include "gui/font_cache_list.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/visual_ob.h"

namespace vl::gui {

WidgetFont widget_font(CVisualOb& widget) {
    if (SkinInfo* skin = widget.GetSkin()) {
        const SkinFontInfo& category = skin->FindFontCategory(kControlEditCategory);
        const FontCache& cache = skin->manager().fonts().find(category.face, category.size);
        return {cache.font(), {cache.average_char_width(), cache.average_char_height()}};
    }
    // A widget outside any skinned tree (a dialog of its own, a test) still measures and draws.
    static FontCacheList fonts;
    const SkinFontInfo& category = fallback_font_category();
    const FontCache& cache = fonts.find(category.face, category.size);
    return {cache.font(), {cache.average_char_width(), cache.average_char_height()}};
}

}  // namespace vl::gui
