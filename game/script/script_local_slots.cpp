#include "game/script/script_local_slots.hpp"

#include "game/script/script_token.hpp"

namespace vorn {

namespace {

class SlotAssigner {
public:
    explicit SlotAssigner(CompiledHandler& handler) : handler_(handler) {}

    void run() {
        for (const std::string& parameter : handler_.parameters) addSlot(parameter);
        collect(handler_.body);
        for (const std::string& parameter : handler_.parameters)
            handler_.parameterSlots.push_back(handler_.slotFor(parameter));
        resolve(handler_.body);
    }

private:
    void addSlot(const std::string& name) {
        if (handler_.slotFor(name) != noLocalSlot) return;
        const auto slot = static_cast<std::int32_t>(handler_.slotNames.size());
        handler_.slotNames.push_back(name);
        if (!handler_.slotOfName.empty()) {
            handler_.slotOfName.emplace(name, slot);
        } else if (handler_.slotNames.size() > CompiledHandler::slotsSearchedInOrder) {
            for (std::size_t i = 0; i < handler_.slotNames.size(); ++i)
                handler_.slotOfName.emplace(handler_.slotNames[i], static_cast<std::int32_t>(i));
        }
    }

    void collect(const std::vector<Statement>& statements) {
        for (const Statement& statement : statements) {
            if (statement.kind == Statement::Declaration && statement.keyword == token::Local)
                for (const DeclaredName& declared : statement.names) addSlot(declared.name.text);
            if (statement.kind == Statement::For) addSlot(statement.name.text);
            collect(statement.block);
            collect(statement.elseBlock);
            for (const SwitchCase& branch : statement.cases) collect(branch.body);
        }
    }

    // Settles what each node can know before it runs. The left spine of a chain is walked
    // in a loop (see Expr::chain); only the other children are visited by recursion, and
    // their depth is bounded by the compiler.
    // The spines being walked share one stack, each above the one it is nested in.
    void resolve(Expr* top) {
        if (!top) return;
        if (!continuesChain(*top)) {
            for (Expr* child : top->children) resolve(child);
            settle(*top);
            return;
        }
        const std::size_t base = spine_.size();
        spine_.push_back(top);
        while (continuesChain(*spine_.back())) spine_.push_back(spine_.back()->children[0]);
        const std::size_t innermost = spine_.size() - 1;
        for (std::size_t at = innermost + 1; at-- > base;) {
            Expr& current = *spine_[at];
            const bool onSpine = at != innermost;
            for (std::size_t i = 0; i < current.children.size(); ++i)
                if (!(onSpine && i == 0)) resolve(current.children[i]);
            settle(current);
        }
        if (innermost > base) top->chain.assign(spine_.rbegin(), spine_.rend() - static_cast<std::ptrdiff_t>(base));
        spine_.resize(base);
    }

    // A binary node whose first operand is binary too: the two are links of one chain.
    static bool continuesChain(const Expr& node) {
        return node.kind == Expr::Binary && node.children.size() == 2 && node.children[0]->kind == Expr::Binary;
    }

    void settle(Expr& node) {
        if (node.kind == Expr::Variable) node.localSlot = handler_.slotFor(node.name.text);
        node.simple = node.kind == Expr::Literal || node.kind == Expr::Variable;
        node.firstChild = node.children.size() > 0 ? node.children[0] : nullptr;
        node.secondChild = node.children.size() > 1 ? node.children[1] : nullptr;
        node.pure = isPure(node);
    }

    static bool isPure(const Expr& node) {
        switch (node.kind) {
        case Expr::Literal:
        case Expr::Variable: return true;
        case Expr::Unary: return node.children.size() == 1 && node.firstChild->pure;
        case Expr::Binary:
            return node.op != token::Concat && node.children.size() == 2 && node.firstChild->pure &&
                   node.secondChild->pure;
        default: return false;
        }
    }

    void resolve(std::vector<Statement>& statements) {
        for (Statement& statement : statements) {
            statement.localSlot = handler_.slotFor(statement.name.text);
            for (DeclaredName& declared : statement.names) declared.slot = handler_.slotFor(declared.name.text);
            resolve(statement.expression);
            resolve(statement.endValue);
            resolve(statement.stepValue);
            resolve(statement.block);
            resolve(statement.elseBlock);
            for (SwitchCase& branch : statement.cases) {
                resolve(branch.value);
                resolve(branch.body);
                branch.literalText = branch.value->kind == Expr::Literal && branch.value->literal.isString();
                if (branch.literalText) branch.foldedLabel = foldName(branch.value->literal.text);
            }
        }
    }

    CompiledHandler& handler_;
    std::vector<Expr*> spine_;
};

} // namespace

void assignLocalSlots(CompiledHandler& handler) { SlotAssigner(handler).run(); }

} // namespace vorn
