/*
 * Builds a list item's text from a resolution: {1024, 768} gives "1024 × 768", and a width of 3840
 * adds the 4K mark.
 */
#include "launcher/launcher_choices.hpp"

#include "shared/code_page_1252.hpp"

namespace vorn {

std::u16string resolutionItemText(const Resolution& resolution) {
    std::u16string text = utf16FromUtf8(std::to_string(resolution.width)) + u" \u00d7 " +
                          utf16FromUtf8(std::to_string(resolution.height));
    if (resolution.width == 3840) text += u"  (4K)";
    return text;
}

} // namespace vorn
