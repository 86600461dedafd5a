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
        if (handler_.slotOfName.count(name) != 0) return;
        handler_.slotOfName.emplace(name, static_cast<std::int32_t>(handler_.slotNames.size()));
        handler_.slotNames.push_back(name);
    }

    void collect(const std::vector<Statement>& statements) {
        for (const Statement& statement : statements) {
            if (statement.kind == Statement::Declaration && statement.keyword == token::Local)
                for (const HashedName& name : statement.names) addSlot(name.text);
            if (statement.kind == Statement::For) addSlot(statement.name.text);
            collect(statement.block);
            collect(statement.elseBlock);
            for (const SwitchCase& branch : statement.cases) collect(branch.body);
        }
    }

    void resolve(const ExprPtr& node) {
        if (!node) return;
        if (node->kind == Expr::Variable) node->localSlot = handler_.slotFor(node->name.text);
        node->simple = node->kind == Expr::Literal || node->kind == Expr::Variable;
        node->first = node->children.size() > 0 ? node->children[0].get() : nullptr;
        node->second = node->children.size() > 1 ? node->children[1].get() : nullptr;
        for (const ExprPtr& child : node->children) resolve(child);
        node->pure = isPure(*node);
    }

    static bool isPure(const Expr& node) {
        switch (node.kind) {
        case Expr::Literal:
        case Expr::Variable: return true;
        case Expr::Unary: return node.children.size() == 1 && node.first->pure;
        case Expr::Binary:
            return node.op != token::Concat && node.children.size() == 2 && node.first->pure && node.second->pure;
        default: return false;
        }
    }

    void resolve(std::vector<Statement>& statements) {
        for (Statement& statement : statements) {
            statement.localSlot = handler_.slotFor(statement.name.text);
            for (const HashedName& name : statement.names)
                statement.slots.push_back(handler_.slotFor(name.text));
            resolve(statement.expression);
            resolve(statement.second);
            resolve(statement.third);
            resolve(statement.block);
            resolve(statement.elseBlock);
            for (SwitchCase& branch : statement.cases) {
                resolve(branch.value);
                resolve(branch.body);
            }
        }
    }

    CompiledHandler& handler_;
};

} // namespace

void assignLocalSlots(CompiledHandler& handler) { SlotAssigner(handler).run(); }

} // namespace vorn
