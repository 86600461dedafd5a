#include "game/script/script_syntax.hpp"

namespace vorn {

Expr::~Expr() {
    // Children this node alone owns are taken apart here, one at a time, so that freeing
    // them never recurses: each is emptied of its own children before it is released.
    std::vector<std::shared_ptr<Expr>> pending;
    for (std::shared_ptr<Expr>& child : children)
        if (child.use_count() == 1) pending.push_back(std::move(child));
    while (!pending.empty()) {
        std::shared_ptr<Expr> node = std::move(pending.back());
        pending.pop_back();
        for (std::shared_ptr<Expr>& child : node->children)
            if (child.use_count() == 1) pending.push_back(std::move(child));
    }
}

} // namespace vorn
