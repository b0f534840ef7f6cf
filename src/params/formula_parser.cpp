/*
 * Turns formula text into a flat tree by recursive descent. parse_formula checks the length,
 * unifies line breaks and hands the tokens to a Parser, whose methods stand for precedence levels:
 * each calls the next tighter one and takes over when it meets its own operator. They share a
 * cursor, a nesting counter and the node list, to which children are appended before their
 * parents, so a NodeId is an index. Several constructs are checked for grammar while some or all
 * of their parts are left out of the node, so the tree is not a full copy of the source. Errors
 * leave as FormulaSyntaxError.
 */
#include "params/formula_parser.h"

#include "params/formula_error.h"
#include "params/formula_lexer.h"
#include "params/formula_limits.h"

namespace kolmo::formula {

namespace {

class Parser {
public:
    // The text is held as a view and must outlive the parse. The token list must not be empty,
    // because peek falls back on its last entry.
    Parser(QStringView text, std::vector<Token> tokens) : text_(text), t_(std::move(tokens)) {
        // A node uses up at least one token of its own, so this reserve covers the whole tree
        // without regrowing.
        tree_.nodes.reserve(t_.size() + 1);
    }

    Tree run() {
        if (peek().kind == TokenKind::End || peek().kind == TokenKind::Newline)
            fail(QStringLiteral("формула не содержит выражения"));
        tree_.body = expressions();
        // Line breaks may trail the expression, but nothing may follow them: "1\n2" skips the
        // break, meets 2 and is refused.
        while (peek().kind == TokenKind::Newline)
            ++i_;
        if (peek().kind != TokenKind::End)
            unexpected();
        // Moves the tree out, so a parser can run just once.
        return std::move(tree_);
    }

private:
    // Every way the grammar nests passes one of these, so the parse and the walk stay shallow.
    struct Nested {
        explicit Nested(Parser& p) : p_(p) {
            // When this throws, the destructor does not run and the counter stays raised. That
            // does no harm, as the exception ends the parse and the parser with it.
            if (++p_.depth_ > MAX_NESTING)
                throw FormulaSyntaxError(too_deep_message());
        }
        ~Nested() { --p_.depth_; }
        Parser& p_;
    };

    // The position reported is that of the current token, so a check that wants to point at an
    // offender must call this before moving past it.
    [[noreturn]] void fail(const QString& what) const {
        throw FormulaSyntaxError(QStringLiteral("Синтаксическая ошибка в формуле: %1%2").arg(what, where_in(text_, peek().pos)));
    }
    [[noreturn]] void unexpected() const {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            fail(QStringLiteral("неожиданный конец формулы"));
        if (t.kind == TokenKind::Newline)
            fail(QStringLiteral("неожиданный перевод строки"));
        // Quotes the source from this token up to the next one, at most 40 UTF-16 units, with
        // outer blanks trimmed. In "1 2 + 3" the token at offset 2 runs to offset 4, giving "2 "
        // and so «2».
        const qsizetype next = std::size_t(i_ + 1) < t_.size() ? t_[std::size_t(i_ + 1)].pos : text_.size();
        fail(QStringLiteral("неожиданное «%1»").arg(text_.mid(t.pos, std::min<qsizetype>(next - t.pos, 40)).trimmed()));
    }

    // Looking past the end yields the End token, so callers may look ahead without a bounds check.
    // The token list does not change during the parse, so a returned reference stays good after
    // the cursor moves.
    const Token& peek(qsizetype ahead = 0) const {
        return t_[std::min<std::size_t>(std::size_t(i_ + ahead), t_.size() - 1)];
    }
    bool at_op(QStringView s) const { return peek().is_op(s); }
    bool at_keyword(QStringView s) const { return peek().is_keyword(s); }
    // Moves the cursor only on a match. The grammar relies on this: a failed accept leaves the
    // token for the next alternative.
    bool accept_op(QStringView s) {
        if (!at_op(s))
            return false;
        ++i_;
        return true;
    }
    bool accept_keyword(QStringView s) {
        if (!at_keyword(s))
            return false;
        ++i_;
        return true;
    }
    void expect_op(QStringView s) {
        if (!accept_op(s))
            unexpected();
    }

    // Ids stay valid as the list grows. A reference obtained through node() may not, so it should
    // not be kept across an add.
    NodeId add(Node n) {
        tree_.nodes.push_back(std::move(n));
        return NodeId(tree_.nodes.size() - 1);
    }
    NodeId add(NodeKind kind, NodeId first = NO_NODE, std::vector<NodeId> items = {}) {
        Node n;
        n.kind = kind;
        n.first = first;
        n.items = std::move(items);
        return add(std::move(n));
    }
    const Node& node(NodeId id) const { return tree_.at(id); }

    // Whether the next token can open an expression (for trailing commas).
    bool starts_expression() const {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Name:
        case TokenKind::Number:
        case TokenKind::String: return true;
        case TokenKind::Keyword:
            return t.text == u"not" || t.text == u"lambda" || t.text == u"await" || t.text == u"True"
                   || t.text == u"False" || t.text == u"None";
        case TokenKind::Op:
            // "*" is left out on purpose of the top-level rule: in "1, *x" the comma is taken, the
            // list stops, and run() refuses the star.
            return t.text == u"(" || t.text == u"[" || t.text == u"{" || t.text == u"-" || t.text == u"+"
                   || t.text == u"~" || t.text == u"...";
        default: return false;
        }
    }

    // The top: one expression or a comma list of them, starred items refused.
    NodeId expressions() {
        const NodeId first = expression();
        if (!at_op(u","))
            return first;
        std::vector<NodeId> elts{first};
        // A comma alone makes a tuple: "1, 5" gives a Tuple of two and "1," a Tuple of one,
        // whereas "1" returns its own node.
        while (accept_op(u",") && starts_expression())
            elts.push_back(expression());
        return add(NodeKind::Tuple, NO_NODE, std::move(elts));
    }

    NodeId expression() {
        if (at_keyword(u"lambda"))
            return lambda();
        const NodeId body = disjunction();
        if (!accept_keyword(u"if"))
            return body;
        // The condition is parsed one level below a conditional, so another conditional there
        // needs brackets. Its id is dropped, as is that of the else branch; the node links the
        // body alone.
        disjunction();
        if (!accept_keyword(u"else"))
            unexpected();
        // The else branch recurses, as in "1 if a else 2 if b else 3", so a long chain counts
        // towards the nesting bound.
        Nested nested(*this);
        expression();
        return add(NodeKind::IfExp, body);
    }

    NodeId lambda() {
        Nested nested(*this);
        ++i_;
        lambda_parameters();
        expect_op(u":");
        expression();
        // Parameters and body have been checked by now, but the node links to neither.
        return add(NodeKind::Lambda);
    }

    // name[=default], "/", "*"[name], "**"name, in the order the grammar allows.
    void lambda_parameters() {
        bool seen_default = false, seen_star = false, seen_slash = false, any = false, star_needs_name = false;
        while (!at_op(u":")) {
            if (at_op(u"**")) {
                ++i_;
                take_name();
                accept_op(u",");
                // Apart from one trailing comma, nothing may follow the "**" parameter.
                if (!at_op(u":"))
                    unexpected();
                star_needs_name = false;
                break;
            }
            if (accept_op(u"/")) {
                // "/" needs a parameter before it, may occur once and must precede any "*".
                if (!any || seen_slash || seen_star)
                    fail(QStringLiteral("неправильный список параметров"));
                seen_slash = true;
            } else if (accept_op(u"*")) {
                if (seen_star)
                    fail(QStringLiteral("неправильный список параметров"));
                seen_star = true;
                star_needs_name = true;
                // A name right after "*" belongs to it. A bare "*" needs a parameter later on, so
                // "lambda *: 0" leaves the flag set and fails after the loop.
                if (peek().kind == TokenKind::Name)
                    ++i_, star_needs_name = false;
            } else {
                take_name();
                if (accept_op(u"=")) {
                    expression();
                    seen_default = true;
                } else if (seen_default && !seen_star) {
                    fail(QStringLiteral("параметр без значения после параметра со значением"));
                }
                if (seen_star)
                    star_needs_name = false;
            }
            any = true;
            if (!accept_op(u","))
                break;
        }
        if (star_needs_name)
            fail(QStringLiteral("после «*» нужен именованный параметр"));
    }

    // The name's text is not kept, so an Attribute node does not say which attribute was asked
    // for.
    void take_name() {
        if (peek().kind != TokenKind::Name)
            unexpected();
        ++i_;
    }

    NodeId disjunction() { return bool_chain(u"or", &Parser::conjunction); }
    NodeId conjunction() { return bool_chain(u"and", &Parser::inversion); }

    // A run of the same word becomes one flat node: "a or b or c" gives a BoolOp with three items,
    // not two nested ones. The node does not record the word.
    NodeId bool_chain(QStringView word, NodeId (Parser::*operand)()) {
        const NodeId first = (this->*operand)();
        if (!at_keyword(word))
            return first;
        std::vector<NodeId> values{first};
        while (accept_keyword(word))
            values.push_back((this->*operand)());
        return add(NodeKind::BoolOp, NO_NODE, std::move(values));
    }

    NodeId inversion() {
        if (!at_keyword(u"not"))
            return comparison();
        Nested nested(*this);
        ++i_;
        // The operand falls through to comparison, so "not a == b" negates the whole comparison.
        return unary(OpKind::Not, inversion());
    }

    NodeId unary(OpKind op, NodeId operand) {
        Node n;
        n.kind = NodeKind::UnaryOp;
        n.op = op;
        n.first = operand;
        return add(std::move(n));
    }

    // Consumes an operator if one is there and otherwise leaves the cursor alone.
    std::optional<CmpKind> comparison_operator() {
        const Token& t = peek();
        if (t.kind == TokenKind::Op) {
            static const std::pair<QStringView, CmpKind> ops[] = {
                {u"==", CmpKind::Eq}, {u"!=", CmpKind::NotEq}, {u"<", CmpKind::Lt},
                {u"<=", CmpKind::LtE}, {u">", CmpKind::Gt}, {u">=", CmpKind::GtE}};
            for (const auto& [s, k] : ops)
                if (t.text == s) {
                    ++i_;
                    return k;
                }
            return std::nullopt;
        }
        if (t.is_keyword(u"in")) {
            ++i_;
            return CmpKind::In;
        }
        // Both words must be seen before either is taken; in "a not b" the "not" stays unread and
        // is refused later as unexpected.
        if (t.is_keyword(u"not") && peek(1).is_keyword(u"in")) {
            i_ += 2;
            return CmpKind::NotIn;
        }
        if (t.is_keyword(u"is")) {
            ++i_;
            return accept_keyword(u"not") ? CmpKind::IsNot : CmpKind::Is;
        }
        return std::nullopt;
    }

    NodeId comparison() {
        const NodeId left = bitwise_or();
        auto op = comparison_operator();
        if (!op)
            return left;
        Node n;
        n.kind = NodeKind::Compare;
        n.first = left;
        // Keeps comparisons and items equally long, comparisons[k] standing just before items[k].
        // "1 < x <= 5" gives first = 1, comparisons Lt and LtE, items x and 5. The node is added
        // last, after its operands.
        while (op) {
            n.comparisons.push_back(*op);
            n.items.push_back(bitwise_or());
            op = comparison_operator();
        }
        return add(std::move(n));
    }

    // Levels that associate to the left: each loop builds its chain without recursion.
    NodeId binary_level(std::initializer_list<std::pair<QStringView, OpKind>> ops, NodeId (Parser::*operand)()) {
        NodeId left = (this->*operand)();
        while (true) {
            const Token& t = peek();
            if (t.kind != TokenKind::Op)
                return left;
            const auto* hit = std::find_if(ops.begin(), ops.end(), [&](const auto& o) { return t.text == o.first; });
            if (hit == ops.end())
                return left;
            ++i_;
            Node n;
            n.kind = NodeKind::BinOp;
            n.op = hit->second;
            n.first = left;
            n.second = (this->*operand)();
            // The node built so far becomes the left operand of the next one: "10 - 3 - 2" groups
            // as (10 - 3) - 2 = 5. The right operand is read at the tighter level, so it cannot
            // swallow the second minus.
            left = add(std::move(n));
        }
    }

    // The levels run from loosest to tightest, and their order is the precedence: in "1 + 2 << 3"
    // the shift reads whole sums as operands, giving 3 << 3 = 24.
    NodeId bitwise_or() { return binary_level({{u"|", OpKind::BitOr}}, &Parser::bitwise_xor); }
    NodeId bitwise_xor() { return binary_level({{u"^", OpKind::BitXor}}, &Parser::bitwise_and); }
    NodeId bitwise_and() { return binary_level({{u"&", OpKind::BitAnd}}, &Parser::shift); }
    NodeId shift() { return binary_level({{u"<<", OpKind::LShift}, {u">>", OpKind::RShift}}, &Parser::sum); }
    NodeId sum() { return binary_level({{u"+", OpKind::Add}, {u"-", OpKind::Sub}}, &Parser::term); }
    NodeId term() {
        return binary_level({{u"*", OpKind::Mult}, {u"/", OpKind::Div}, {u"//", OpKind::FloorDiv},
                             {u"%", OpKind::Mod}, {u"@", OpKind::MatMult}},
                            &Parser::factor);
    }

    NodeId factor() {
        const Token& t = peek();
        // Invert is also what this yields for a token that is no sign at all; the test that
        // follows returns before the value is used.
        const OpKind op = t.is_op(u"-") ? OpKind::USub : t.is_op(u"+") ? OpKind::UAdd : OpKind::Invert;
        if (!t.is_op(u"-") && !t.is_op(u"+") && !t.is_op(u"~"))
            return power();
        Nested nested(*this);
        ++i_;
        return unary(op, factor());
    }

    NodeId power() {
        const NodeId base = await_primary();
        if (!accept_op(u"**"))
            return base;
        Nested nested(*this);
        Node n;
        n.kind = NodeKind::BinOp;
        n.op = OpKind::Pow;
        n.first = base;
        // Reading the exponent through factor allows a sign there, as in "2 ** -1", and groups to
        // the right: "2 ** 3 ** 2" is 2 ** 9 = 512. A sign on the left was taken by factor
        // earlier, so "-2 ** 2" is -(2 ** 2) = -4.
        n.second = factor();
        return add(std::move(n));
    }

    NodeId await_primary() {
        if (!at_keyword(u"await"))
            return primary();
        Nested nested(*this);
        ++i_;
        return add(NodeKind::Await, primary());
    }

    NodeId primary() {
        NodeId value = atom();
        // Suffixes apply from left to right, each wrapping the value so far, so "a.b(1)" calls the
        // attribute. The loop itself does not nest; what stands inside the brackets does.
        while (true) {
            if (accept_op(u".")) {
                take_name();
                value = add(NodeKind::Attribute, value);
            } else if (at_op(u"(")) {
                value = call(value);
            } else if (at_op(u"[")) {
                Nested nested(*this);
                ++i_;
                const NodeId index = slices();
                expect_op(u"]");
                value = add(NodeKind::Subscript, value, {index});
            } else {
                return value;
            }
        }
    }

    NodeId slices() {
        const NodeId first = slice();
        if (!at_op(u","))
            return first;
        std::vector<NodeId> elts{first};
        // A trailing comma still makes a tuple: "x[1,]" has a Tuple of one as its index.
        while (accept_op(u",") && !at_op(u"]"))
            elts.push_back(slice());
        return add(NodeKind::Tuple, NO_NODE, std::move(elts));
    }

    NodeId slice() {
        NodeId lower = NO_NODE;
        if (!at_op(u":")) {
            lower = star_named_expression();
            if (!at_op(u":"))
                return lower;
        }
        // The first item is the lower bound, or NO_NODE when it is absent, which a walker must
        // expect. An absent upper bound or step leaves no gap: "x[::3]" gives NO_NODE and 3, just
        // as "x[:3]" does.
        std::vector<NodeId> parts{lower};
        ++i_;
        if (!at_op(u":") && !at_op(u",") && !at_op(u"]"))
            parts.push_back(expression());
        if (accept_op(u":") && !at_op(u",") && !at_op(u"]"))
            parts.push_back(expression());
        return add(NodeKind::Slice, NO_NODE, std::move(parts));
    }

    // f(positional…, name=value…); "*e" among the positional ones, "**e" among the named ones, a
    // lone generator expression without brackets of its own.
    NodeId call(NodeId func) {
        Nested nested(*this);
        ++i_;
        Node n;
        n.kind = NodeKind::Call;
        n.first = func;
        bool named = false, double_starred = false;
        while (!at_op(u")")) {
            if (accept_op(u"*")) {
                // "*" may follow a named argument but not a "**" one.
                if (double_starred)
                    fail(QStringLiteral("распаковка «*» после распаковки «**»"));
                n.items.push_back(add(NodeKind::Starred, expression()));
            } else if (accept_op(u"**")) {
                // An unpacked mapping is stored as a keyword without a name.
                n.keywords.push_back({QString(), expression()});
                double_starred = true;
            } else if (peek().kind == TokenKind::Name && peek(1).is_op(u"=")) {
                // The name must be copied before the cursor moves on by two. "f(a == 1)" does not
                // come here, since "==" is a token of its own.
                const QString name = peek().text;
                i_ += 2;
                n.keywords.push_back({name, expression()});
                named = true;
            } else {
                NodeId arg = named_expression();
                if (at_op(u"="))
                    fail(QStringLiteral("слева от «=» в аргументе должно быть имя"));
                if (at_keyword(u"for") || at_keyword(u"async")) {
                    // A generator without brackets must be the sole argument, hence one check for
                    // arguments before it and another for anything but ")" after it.
                    if (!n.items.empty() || !n.keywords.empty())
                        fail(QStringLiteral("выражение-генератор среди аргументов нужно взять в скобки"));
                    arg = comprehension(NodeKind::GeneratorExp, arg);
                    if (!at_op(u")"))
                        fail(QStringLiteral("выражение-генератор среди аргументов нужно взять в скобки"));
                }
                if (named || double_starred)
                    fail(QStringLiteral("позиционный аргумент после именованного"));
                n.items.push_back(arg);
            }
            if (!accept_op(u","))
                break;
        }
        expect_op(u")");
        return add(std::move(n));
    }

    // name := value where a bare assignment expression is allowed; `bare_walrus` tells it apart
    // from one in brackets.
    NodeId named_expression(bool* bare_walrus = nullptr) {
        // Two tokens of lookahead tell "x := 1" from a plain x. The node links the value and drops
        // the name.
        if (peek().kind == TokenKind::Name && peek(1).is_op(u":=")) {
            i_ += 2;
            if (bare_walrus)
                *bare_walrus = true;
            return add(NodeKind::NamedExpr, expression());
        }
        const NodeId e = expression();
        if (at_op(u":="))
            fail(QStringLiteral("присваивание «:=» допускается только имени"));
        return e;
    }

    NodeId star_named_expression(bool* bare_walrus = nullptr) {
        if (accept_op(u"*"))
            return add(NodeKind::Starred, bitwise_or());
        return named_expression(bare_walrus);
    }

    bool is_starred(NodeId id) const { return node(id).kind == NodeKind::Starred; }

    NodeId atom() {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Name: {
            Node n;
            n.kind = NodeKind::Name;
            n.text = t.text;
            ++i_;
            return add(std::move(n));
        }
        case TokenKind::Number: {
            Node n;
            // The kind is not set here or in the other constant cases, so they all depend on
            // Node's default kind.
            n.constant = t.literal;
            n.text = t.text;
            n.radix = t.radix;
            n.real = t.real;
            ++i_;
            return add(std::move(n));
        }
        case TokenKind::String: return strings();
        case TokenKind::Keyword: {
            Node n;
            if (t.text == u"True" || t.text == u"False") {
                n.constant = ConstKind::Bool;
                n.truth = t.text == u"True";
            } else if (t.text != u"None") {
                // Does not return; None passes by this branch and keeps the node's default
                // constant.
                unexpected();
            }
            ++i_;
            return add(std::move(n));
        }
        case TokenKind::Op:
            if (t.text == u"(")
                return parenthesised();
            if (t.text == u"[")
                return list();
            if (t.text == u"{")
                return braces();
            if (t.text == u"...") {
                ++i_;
                Node n;
                n.constant = ConstKind::Ellipsis;
                return add(std::move(n));
            }
            unexpected();
        default: unexpected();
        }
    }

    // Adjacent literals are one: texts join, a formatted one makes the whole a JoinedStr, and
    // byte strings do not mix with texts.
    NodeId strings() {
        const ConstKind kind = peek().literal;
        bool formatted = false;
        QString value;
        while (peek().kind == TokenKind::String) {
            const Token& t = peek();
            if (t.literal != kind)
                fail(QStringLiteral("байтовую строку нельзя соединить с текстовой"));
            // Checked before joining, so a long run of adjacent literals cannot build up an
            // oversized text.
            if (value.size() + t.text.size() > MAX_FORMULA_LENGTH * 4)
                throw FormulaSyntaxError(too_long_formula_message());
            value += t.text;
            formatted = formatted || t.formatted;
            ++i_;
        }
        // One formatted piece is enough to discard the joined text; the node then carries no
        // content.
        if (formatted)
            return add(NodeKind::JoinedStr);
        Node n;
        n.constant = kind;
        n.text = std::move(value);
        return add(std::move(n));
    }

    NodeId parenthesised() {
        Nested nested(*this);
        ++i_;
        if (accept_op(u")"))
            return add(NodeKind::Tuple);
        if (accept_keyword(u"yield")) {
            NodeKind kind = NodeKind::Yield;
            if (accept_keyword(u"from")) {
                kind = NodeKind::YieldFrom;
                expression();
            } else if (!at_op(u")")) {
                // The yielded items are parsed for their grammar alone; the node gets no children.
                star_list(u")", star_named_expression());
            }
            expect_op(u")");
            return add(kind);
        }
        const NodeId first = star_named_expression();
        if (at_keyword(u"for") || at_keyword(u"async")) {
            if (is_starred(first))
                fail(QStringLiteral("распаковка «*» в выражении-генераторе"));
            const NodeId gen = comprehension(NodeKind::GeneratorExp, first);
            expect_op(u")");
            return gen;
        }
        if (accept_op(u")")) {
            if (is_starred(first))
                fail(QStringLiteral("распаковка «*» здесь недопустима"));
            // Plain brackets leave no node: in "(1 + 2) * 3" the product's left operand is the sum
            // itself. A comma is what makes a tuple, so "(1,)" goes on to the code below.
            return first;
        }
        if (!at_op(u","))
            unexpected();
        const NodeId tuple = add(NodeKind::Tuple, NO_NODE, star_list(u")", first));
        expect_op(u")");
        return tuple;
    }

    // first, item, item… up to `close`, a trailing comma allowed.
    std::vector<NodeId> star_list(QStringView close, NodeId first) {
        std::vector<NodeId> items{first};
        // Stops in front of the closing bracket without taking it; callers that need it consumed
        // do so themselves.
        while (accept_op(u",") && !at_op(close))
            items.push_back(star_named_expression());
        return items;
    }

    NodeId list() {
        Nested nested(*this);
        ++i_;
        if (accept_op(u"]"))
            return add(NodeKind::List);
        const NodeId first = star_named_expression();
        if (at_keyword(u"for") || at_keyword(u"async")) {
            if (is_starred(first))
                fail(QStringLiteral("распаковка «*» в генераторе списка"));
            const NodeId comp = comprehension(NodeKind::ListComp, first);
            expect_op(u"]");
            return comp;
        }
        const NodeId l = add(NodeKind::List, NO_NODE, star_list(u"]", first));
        expect_op(u"]");
        return l;
    }

    NodeId braces() {
        Nested nested(*this);
        ++i_;
        if (accept_op(u"}"))
            return add(NodeKind::Dict);
        if (at_op(u"**"))
            return dict_rest(NO_NODE);
        bool bare_walrus = false;
        // The token after this first element decides between a dict, a set comprehension and a
        // set. The flag is needed because "{a := 1: 2}" is refused, while a bracketed assignment
        // may serve as a key.
        const NodeId first = star_named_expression(&bare_walrus);
        if (at_op(u":")) {
            if (is_starred(first) || bare_walrus)
                unexpected();
            ++i_;
            return dict_rest(expression());
        }
        if (at_keyword(u"for") || at_keyword(u"async")) {
            if (is_starred(first))
                fail(QStringLiteral("распаковка «*» в генераторе множества"));
            const NodeId comp = comprehension(NodeKind::SetComp, first);
            expect_op(u"}");
            return comp;
        }
        const NodeId set = add(NodeKind::Set, NO_NODE, star_list(u"}", first));
        expect_op(u"}");
        return set;
    }

    // After "{key: value" (or at a leading "**"): a comprehension or more pairs.
    NodeId dict_rest(NodeId first_value) {
        if (first_value != NO_NODE && (at_keyword(u"for") || at_keyword(u"async"))) {
            const NodeId comp = comprehension(NodeKind::DictComp, first_value);
            expect_op(u"}");
            return comp;
        }
        // NO_NODE means the cursor stands on a leading "**", so the first round must not ask for a
        // comma. After a pair has been read, each further round needs one, and a trailing comma
        // ends the loop.
        bool first = first_value == NO_NODE;
        while (first || (accept_op(u",") && !at_op(u"}"))) {
            first = false;
            if (accept_op(u"**")) {
                bitwise_or();
                continue;
            }
            expression();
            expect_op(u":");
            expression();
        }
        expect_op(u"}");
        // Keys and values are checked but not linked, so a filled dict looks the same in the tree
        // as an empty one.
        return add(NodeKind::Dict);
    }

    // One or more "for targets in iterable [if condition]…" clauses after the element.
    NodeId comprehension(NodeKind kind, NodeId element) {
        while (at_keyword(u"for") || (at_keyword(u"async") && peek(1).is_keyword(u"for"))) {
            accept_keyword(u"async");
            ++i_;
            targets();
            if (!accept_keyword(u"in"))
                unexpected();
            // Iterable and conditions are read below the conditional level; otherwise the "if" of
            // "x for x in a if b" would be taken as the start of "a if b else".
            disjunction();
            while (accept_keyword(u"if"))
                disjunction();
        }
        // Catches an "async" without a "for" after it, including one that made the caller come
        // here.
        if (at_keyword(u"async"))
            unexpected();
        return add(kind, element);
    }

    void targets() {
        target(star_target());
        if (!at_op(u","))
            return;
        // Allows a trailing comma, as in "for x, in pairs".
        while (accept_op(u",") && !at_keyword(u"in"))
            target(star_target());
    }

    NodeId star_target() {
        if (accept_op(u"*"))
            return add(NodeKind::Starred, bitwise_or());
        // Parsed below comparison level, so that the "in" is left for the clause and "x in y" is
        // not read as a test.
        return bitwise_or();
    }

    // Only names, attributes, subscripts and brackets of them can be assigned to.
    void target(NodeId id) const {
        const Node& n = node(id);
        switch (n.kind) {
        case NodeKind::Name:
        case NodeKind::Attribute:
        case NodeKind::Subscript: return;
        case NodeKind::Starred: target(n.first); return;
        case NodeKind::Tuple:
        case NodeKind::List:
            for (NodeId item : n.items)
                target(item);
            return;
        default: fail(QStringLiteral("присваивание здесь невозможно"));
        }
    }

    QStringView text_;
    std::vector<Token> t_;
    qsizetype i_ = 0;
    int depth_ = 0;
    Tree tree_;
};

} // namespace

Tree parse_formula(QStringView text) {
    // A text has at most as many code points as UTF-16 units, so the costlier count is made only
    // when the unit count is over the limit. Characters outside the basic plane take two units but
    // count once.
    if (text.size() > MAX_FORMULA_LENGTH && code_points(text) > MAX_FORMULA_LENGTH)
        throw FormulaSyntaxError(too_long_formula_message());
    QString lf;
    if (text.contains(u'\r')) {
        lf = text.toString();
        // Pairs go first; replacing single carriage returns before them would turn one "\r\n" into
        // two line breaks.
        lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lf.replace(u'\r', u'\n');
        // The view now points into lf, which is declared at function level so that it outlives the
        // parser. Error positions refer to this converted text.
        text = lf;
    }
    if (text.contains(QChar(0)))
        throw FormulaSyntaxError(QStringLiteral("Синтаксическая ошибка в формуле: недопустимый нулевой символ"));
    return Parser(text, tokenize(text)).run();
}

} // namespace kolmo::formula
