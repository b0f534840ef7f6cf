// The expression grammar: what parses, what is a syntax error, the shape of the tree, the node
// kinds of constructs the walker refuses, and the decoding of literals.
#include "formula/formula_error.h"
#include "formula/formula_parser.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::formula;

namespace {

// Declared ahead because dump and dump_list call each other: a node with a list of children goes
// through dump_list, which comes back here for each child.
QString dump(const Tree& t, NodeId id);

QString dump_list(const Tree& t, std::span<const NodeId> ids) {
    QStringList parts;
    for (NodeId id : ids)
        parts << dump(t, id);
    return parts.join(u", ");
}

// A compact picture of a subtree: kinds, operators and literal values.
QString dump(const Tree& t, NodeId id) {
    // This test must come before t.at, because NO_NODE stands for an absent child and names no
    // node of the tree.
    if (id == NO_NODE)
        return QStringLiteral("-");
    const Node& n = t.at(id);
    const QString kind = node_kind_name(n.kind).toString();
    switch (n.kind) {
    case NodeKind::Constant:
        switch (n.constant) {
        // The tree keeps an integer as digits and radix, not as a value, so 0x_1F is drawn as
        // int:1F/16 and 00 as int:00/10. Underscores are dropped here, which lets 1_000 compare as
        // 1000.
        case ConstKind::Int: return QStringLiteral("int:%1/%2").arg(t.digits(n).toString().remove(u'_')).arg(n.radix);
        // 17 significant digits tell any two doubles apart, so 2.675 is drawn as
        // 2.6749999999999998 and a conversion wrong in its last bit would show.
        case ConstKind::Real: return QStringLiteral("real:%1").arg(n.real, 0, 'g', 17);
        case ConstKind::Text: return QStringLiteral("text:%1").arg(n.text);
        case ConstKind::Bool: return n.truth ? QStringLiteral("True") : QStringLiteral("False");
        // None, the ellipsis, complex and bytes constants are drawn as the name of their kind. A
        // row with b'x' therefore checks the kind and not the content.
        default: return const_kind_name(n.constant).toString();
        }
    case NodeKind::Name: return QStringLiteral("Name:%1").arg(n.text);
    case NodeKind::UnaryOp: return QStringLiteral("%1(%2)").arg(op_kind_name(n.op), dump(t, n.first));
    case NodeKind::BinOp: return QStringLiteral("%1(%2, %3)").arg(op_kind_name(n.op), dump(t, n.first), dump(t, n.second));
    // A chain is one node: first is the leftmost operand, and each item is the right operand of
    // the operator at the same place. 1 < x <= 3 != 4 has three operators and three items.
    case NodeKind::Compare: {
        QStringList ops;
        for (CmpKind c : t.comparisons_of(n))
            ops << cmp_kind_name(c).toString();
        return QStringLiteral("Compare[%1](%2; %3)").arg(ops.join(u' '), dump(t, n.first), dump_list(t, t.items(n)));
    }
    case NodeKind::Call: {
        QStringList kw;
        // Named arguments are kept apart from the positional ones, and an empty arg marks a double
        // star. The picture thus loses the source order between the two groups.
        for (const Keyword& k : t.keywords_of(n))
            kw << (k.arg.isEmpty() ? QStringLiteral("**") : k.arg) + u'=' + dump(t, k.value);
        return QStringLiteral("Call(%1; %2; %3)").arg(dump(t, n.first), dump_list(t, t.items(n)), kw.join(u", "));
    }
    case NodeKind::Tuple: return QStringLiteral("Tuple(%1)").arg(dump_list(t, t.items(n)));
    // The other kinds are drawn by name alone, without their children. A row that expects Starred
    // or Attribute does not check what hangs below it.
    default: return kind;
    }
}

// The result is plain text, so nothing refers to the tree once it is destroyed on return. A syntax
// error is not caught here and leaves the test slot as an exception.
QString parsed(const QString& text) {
    const Tree t = parse_formula(text);
    return dump(t, t.body);
}

} // namespace

// The tests look at parse_formula from three sides: accepted text is compared as a drawn tree,
// refused text must throw FormulaSyntaxError, and the limits on length and depth are tried just
// below and just above. Nothing is evaluated and no state is shared between tests.
class TestFormulaGrammar : public QObject {
    Q_OBJECT
private slots:
    void shapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        // Precedence and associativity.
        QTest::newRow("unary minus over a power") << "-2 ** 2" << "USub(Pow(int:2/10, int:2/10))";
        // The exponent may carry its own sign, whereas a sign before the base covers the whole
        // power: -2 ** 2 means -(2 ** 2), which is -4.
        QTest::newRow("unary exponent") << "2 ** -1" << "Pow(int:2/10, USub(int:1/10))";
        // Grouped from the right this is 2 ** 9 = 512; grouped from the left it would be 8 ** 2 =
        // 64.
        QTest::newRow("power to the right") << "2 ** 3 ** 2" << "Pow(int:2/10, Pow(int:3/10, int:2/10))";
        // (8 - 3) - 2 is 3; grouped the other way, 8 - (3 - 2) would be 7.
        QTest::newRow("minus to the left") << "8 - 3 - 2" << "Sub(Sub(int:8/10, int:3/10), int:2/10)";
        QTest::newRow("product before sum") << "1 + 2 * 3" << "Add(int:1/10, Mult(int:2/10, int:3/10))";
        QTest::newRow("shift below sum") << "1 << 2 + 3" << "LShift(int:1/10, Add(int:2/10, int:3/10))";
        QTest::newRow("bit levels") << "1 | 2 ^ 3 & 4" << "BitOr(int:1/10, BitXor(int:2/10, BitAnd(int:3/10, int:4/10)))";
        // These operators share one level and group from the left, so the last one written, @,
        // ends up at the root.
        QTest::newRow("all products") << "1 * 2 / 3 // 4 % 5 @ 6"
                                      << "MatMult(Mod(FloorDiv(Div(Mult(int:1/10, int:2/10), int:3/10), int:4/10), int:5/10), int:6/10)";
        QTest::newRow("unary nest") << "--~+5" << "USub(USub(Invert(UAdd(int:5/10))))";
        QTest::newRow("not over comparison") << "not 1 < 2" << "Not(Compare[Lt](int:1/10; int:2/10))";
        QTest::newRow("comparison chain") << "1 < x <= 3 != 4" << "Compare[Lt LtE NotEq](int:1/10; Name:x, int:3/10, int:4/10)";
        QTest::newRow("word comparisons") << "a in b not in c is d is not e"
                                          << "Compare[In NotIn Is IsNot](Name:a; Name:b, Name:c, Name:d, Name:e)";
        // Comparisons bind more loosely than the bit operators, so this is (1 | 2) == 3 and not 1
        // | (2 == 3).
        QTest::newRow("comparison above bit or") << "1 | 2 == 3" << "Compare[Eq](BitOr(int:1/10, int:2/10); int:3/10)";
        // Tuples and brackets.
        QTest::newRow("comma pair") << "3,5" << "Tuple(int:3/10, int:5/10)";
        QTest::newRow("bracketed pair") << "(1 > 0, 'да')" << "Tuple(Compare[Gt](int:1/10; int:0/10), text:да)";
        QTest::newRow("brackets make no node") << "((1))" << "int:1/10";
        // The comma makes the tuple, not the brackets: (1,) has one element, while ((1)) is just
        // the number. Only the empty tuple needs no comma.
        QTest::newRow("one element") << "(1,)" << "Tuple(int:1/10)";
        QTest::newRow("top trailing comma") << "1," << "Tuple(int:1/10)";
        QTest::newRow("empty tuple") << "()" << "Tuple()";
        QTest::newRow("starred in brackets") << "(*a, b)" << "Tuple(Starred, Name:b)";
        // Calls.
        QTest::newRow("call") << "round(2.675, 2)" << "Call(Name:round; real:2.6749999999999998, int:2/10; )";
        QTest::newRow("trailing comma in call") << "f(1,)" << "Call(Name:f; int:1/10; )";
        QTest::newRow("named arguments") << "f(1, *a, b=2, **c)" << "Call(Name:f; int:1/10, Starred; b=int:2/10, **=Name:c)";
        // A starred argument joins the positional group even when it follows a named one, so it is
        // drawn first.
        QTest::newRow("star after named") << "f(a=1, *b)" << "Call(Name:f; Starred; a=int:1/10)";
        QTest::newRow("lone generator") << "f(x for x in y)" << "Call(Name:f; GeneratorExp; )";
        QTest::newRow("call of a call") << "f(1)(2)" << "Call(Call(Name:f; int:1/10; ); int:2/10; )";
        QTest::newRow("attribute call") << "math.floor(1)" << "Call(Attribute; int:1/10; )";
        QTest::newRow("walrus argument") << "f(x := 1)" << "Call(Name:f; NamedExpr; )";
        // Names are normalised by Unicode compatibility, so full-width letters become the plain
        // round. Without that a name typed in such letters would not match the function it looks
        // like.
        QTest::newRow("full-width name") << "ｒｏｕｎｄ(1)" << "Call(Name:round; int:1/10; )";
        QTest::newRow("cyrillic name") << "Длина_2" << "Name:Длина_2";
        QTest::newRow("name with a combining mark") << "e\u0301" << "Name:é";
        QTest::newRow("name beyond the basic plane") << "\U0001D400x" << "Name:Ax";
        // Lines, blanks and comments.
        QTest::newRow("lines in brackets") << "(1 +\n 2\n)" << "Add(int:1/10, int:2/10)";
        QTest::newRow("backslash continuation") << "1 + \\\n  2" << "Add(int:1/10, int:2/10)";
        QTest::newRow("comment lines first") << "# note\n\n  # indented note\n1" << "int:1/10";
        QTest::newRow("comment after") << "1 # note" << "int:1/10";
        QTest::newRow("blank lines after") << "1\n\n   \n# end\n" << "int:1/10";
        // CR LF and a lone CR each count as one line break, and inside brackets a break is no more
        // than a blank.
        QTest::newRow("crlf and cr") << "(1 +\r\n2 +\r3)\r\n" << "Add(Add(int:1/10, int:2/10), int:3/10)";
        // A form feed may open the line, whereas a leading space or tab is among the syntax errors
        // below.
        QTest::newRow("form feed") << "\f1\f+ 2" << "Add(int:1/10, int:2/10)";
        // Number literals.
        QTest::newRow("zeros") << "00" << "int:00/10";
        QTest::newRow("underscores") << "1_000" << "int:1000/10";
        QTest::newRow("hex") << "0x_1F" << "int:1F/16";
        QTest::newRow("octal and binary") << "0o17 + 0B1_0" << "Add(int:17/8, int:10/2)";
        QTest::newRow("point first") << ".5" << "real:0.5";
        QTest::newRow("point last") << "5." << "real:5";
        QTest::newRow("exponent") << "2.5E-4" << "real:0.00025000000000000001";
        // Leading zeros are accepted once the number proves to be a real, while the integer 08 is
        // refused. The decision has to wait until the characters after the digits are seen.
        QTest::newRow("leading zeros in a real") << "08.5" << "real:8.5";
        // A literal too large for a double becomes infinity, and in the next row one too small
        // becomes zero; neither is a syntax error.
        QTest::newRow("beyond the reals") << "1e400" << "real:inf";
        QTest::newRow("below the reals") << "1e-400" << "real:0";
        QTest::newRow("imaginary") << "2j" << "complex";
        QTest::newRow("ellipsis") << "..." << "ellipsis";
        QTest::newRow("none") << "None" << "NoneType";
        QTest::newRow("truth") << "True, False" << "Tuple(True, False)";
        // String literals.
        QTest::newRow("adjacent texts") << "'ab' \"cd\"" << "text:abcd";
        QTest::newRow("adjacent over lines") << "('a'\n 'b')" << "text:ab";
        QTest::newRow("unknown escape kept") << "'\\q'" << "text:\\q";
        // In a raw literal the backslash stays in the text, yet it still stops the quote after it
        // from closing the literal.
        QTest::newRow("raw keeps backslashes") << "r'\\n\\''" << "text:\\n\\'";
        QTest::newRow("u prefix") << "U'x'" << "text:x";
        QTest::newRow("bytes") << "b'x' rB'y'" << "bytes";
        QTest::newRow("formatted") << "f'x'" << "JoinedStr";
        // One formatted part turns the whole run of adjacent literals into a JoinedStr, whatever
        // its neighbours are.
        QTest::newRow("formatted joins all") << "'a' F'{x}' 'b'" << "JoinedStr";
        QTest::newRow("triple over lines") << "'''a\nb'''" << "text:a\nb";
        QTest::newRow("triple crlf") << "'''a\r\nb'''" << "text:a\nb";
    }
    void shapes() {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        QCOMPARE(parsed(text), tree);
    }

    // Constructs the grammar admits and the walker refuses parse to a node of their own kind.
    void refused_kinds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::newRow("or") << "a or b or c" << "BoolOp";
        // Parsing computes nothing, so the division by zero goes unnoticed here.
        QTest::newRow("and") << "1 / 0 and 2" << "BoolOp";
        QTest::newRow("if") << "1 if 2 else 3 if 4 else 5" << "IfExp";
        // d has no default although b before it has one. That is allowed because parameters after
        // *c are passed by name; without the star it is refused, as in lambda a=1, b: 0.
        QTest::newRow("lambda") << "lambda a, b=1, *c, d, **e: a" << "Lambda";
        QTest::newRow("lambda positional only") << "lambda a, /, b: a" << "Lambda";
        QTest::newRow("lambda bare") << "lambda: 0" << "Lambda";
        QTest::newRow("list") << "[1, 2,]" << "List";
        QTest::newRow("empty list") << "[]" << "List";
        QTest::newRow("dict") << "{1: 2, **a, 3: 4}" << "Dict";
        QTest::newRow("empty dict") << "{}" << "Dict";
        QTest::newRow("set") << "{1, *a}" << "Set";
        QTest::newRow("list comp") << "[x for x in y if x for z in w]" << "ListComp";
        QTest::newRow("set comp") << "{x for x, in y}" << "SetComp";
        QTest::newRow("dict comp") << "{k: v for k, v in y}" << "DictComp";
        QTest::newRow("generator") << "(x for (a, *b) in y)" << "GeneratorExp";
        QTest::newRow("async comprehension") << "[x async for x in y]" << "ListComp";
        QTest::newRow("attribute") << "a.b.c" << "Attribute";
        QTest::newRow("subscript") << "a[1]" << "Subscript";
        QTest::newRow("slice") << "a[1:2:3, ::, :]" << "Subscript";
        QTest::newRow("named expression") << "(x := 1)" << "NamedExpr";
        QTest::newRow("await") << "await x" << "Await";
        QTest::newRow("yield") << "(yield)" << "Yield";
        QTest::newRow("yield values") << "(yield 1, 2)" << "Yield";
        QTest::newRow("yield from") << "(yield from x)" << "YieldFrom";
        QTest::newRow("bare name") << "x" << "Name:x";
        // Normalisation turns the word into True, but the node must stay a name and not become the
        // truth constant.
        QTest::newRow("keyword-looking full-width name") << "Ｔｒｕｅ" << "Name:True";
    }
    void refused_kinds() {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QCOMPARE(parsed(text), kind);
    }

    // There is no column for the message, because these rows ask for a refusal with some text in
    // it. The exact wording of the length and depth messages is checked in bounds.
    void syntax_errors_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("only a comment") << "# note";
        QTest::newRow("only blank lines") << "\n\n";
        QTest::newRow("only spaces") << "   ";
        QTest::newRow("leading space") << " 1";
        QTest::newRow("leading tab") << "\t1";
        // Comment lines are skipped, but the first line with code must still begin in the first
        // column.
        QTest::newRow("indented after a comment line") << "# c\n  1";
        QTest::newRow("two operands") << "5 мм";
        QTest::newRow("number run into letters") << "5мм";
        QTest::newRow("number run into a keyword") << "1if 1 else 2";
        QTest::newRow("times sign") << "2 × 3";
        QTest::newRow("no-break space") << "1\u00A0+ 2";
        QTest::newRow("thin space") << "1 +\u2009 2";
        QTest::newRow("vertical tab") << "1 +\v2";
        QTest::newRow("dollar") << "$1";
        QTest::newRow("question mark") << "1 ? 2";
        QTest::newRow("lone bang") << "!1";
        QTest::newRow("numero") << "№ 1";
        QTest::newRow("numero alone") << "№";
        QTest::newRow("combining mark first") << "\u0301a";
        QTest::newRow("arabic-indic digit first") << "٣";
        QTest::newRow("degree") << "5°";
        QTest::newRow("less-or-equal sign") << "1 ≤ 2";
        QTest::newRow("assignment") << "x = 5";
        QTest::newRow("augmented assignment") << "x += 5";
        QTest::newRow("semicolon") << "1; 2";
        QTest::newRow("leading zero") << "08";
        QTest::newRow("double underscore") << "1__0";
        QTest::newRow("trailing underscore") << "1_";
        QTest::newRow("bare hex prefix") << "0x";
        QTest::newRow("octal digit out of range") << "0o8";
        QTest::newRow("bare exponent") << "1e";
        QTest::newRow("exponent without digits") << "1e+";
        QTest::newRow("underscore after point") << "1._5";
        // Outside brackets a line break ends the expression, even when the next line starts with
        // an operator. The same break inside brackets or after a backslash is accepted.
        QTest::newRow("two lines") << "1\n+2";
        QTest::newRow("two lines of values") << "1\n2";
        QTest::newRow("unbalanced open") << "(1 + 2";
        QTest::newRow("unbalanced close") << "1 + 2)";
        QTest::newRow("mismatched brackets") << "(1]";
        QTest::newRow("operator without operand") << "1 +";
        QTest::newRow("unterminated string") << "'abc";
        QTest::newRow("line break in a string") << "'a\nb'";
        QTest::newRow("unterminated triple") << "'''abc''";
        QTest::newRow("bytes joined to text") << "b'a' 'b'";
        QTest::newRow("non-ascii bytes") << "b'ы'";
        QTest::newRow("short hex escape") << "'\\x4'";
        QTest::newRow("short u escape") << "'\\u12'";
        // The last Unicode code point is 10FFFF in hex, so this is the first value past it.
        QTest::newRow("U escape beyond Unicode") << "'\\U00110000'";
        QTest::newRow("unknown character name") << "'\\N{NO SUCH CHARACTER}'";
        QTest::newRow("unclosed character name") << "'\\N{LATIN'";
        QTest::newRow("N without braces") << "'\\N'";
        QTest::newRow("starred at the top") << "*a, b";
        QTest::newRow("walrus at the top") << "x := 1";
        QTest::newRow("walrus target not a name") << "(a.b := 1)";
        // After a named argument a starred one is still accepted, as in f(a=1, *b), but a plain
        // one is not. After a double star both are refused, as the next two rows show.
        QTest::newRow("positional after named") << "f(a=1, 2)";
        QTest::newRow("positional after double star") << "f(**a, 2)";
        QTest::newRow("star after double star") << "f(**a, *b)";
        QTest::newRow("generator among arguments") << "f(x for x in y, 1)";
        QTest::newRow("generator after an argument") << "f(1, x for x in y)";
        QTest::newRow("keyword of an attribute") << "f(a.b=1)";
        QTest::newRow("reserved word as operand") << "class + 1";
        QTest::newRow("statement word") << "return 1";
        QTest::newRow("if without else") << "1 if 2";
        QTest::newRow("not between operands") << "1 not 2";
        QTest::newRow("backslash not at line end") << "1 \\ 2";
        QTest::newRow("backslash at the end") << "1 + \\";
        QTest::newRow("assigning to a literal in a comprehension") << "[x for 1 in y]";
        // A star in brackets needs a comma to make a tuple: (*a, b) parses, this does not.
        QTest::newRow("starred alone in brackets") << "(*a)";
        QTest::newRow("lambda default order") << "lambda a=1, b: 0";
        QTest::newRow("lambda bare star") << "lambda *: 0";
        QTest::newRow("yield outside brackets") << "yield 1";
        // The null is added as a QChar because a plain char literal would be cut at that point on
        // conversion to QString, and the row would then test just "1 +".
        QTest::newRow("null character") << QStringLiteral("1 +") + QChar(0) + QStringLiteral("2");
        QTest::newRow("empty brackets in call slot") << "f(,)";
    }
    void syntax_errors() {
        QFETCH(QString, text);
        try {
            const Tree t = parse_formula(text);
            // Reaching this line means the text was accepted, so the tree is printed to show how
            // it was read. The handler below names one exception type; an exception of an
            // unrelated type does not count as a pass.
            QFAIL(qPrintable(QStringLiteral("parsed as %1").arg(dump(t, t.body))));
        } catch (const FormulaSyntaxError& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void escapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("simple escapes") << "'\\\\ \\' \\\" \\a \\b \\f \\n \\r \\t \\v'"
                                        << QStringLiteral("\\ ' \" \a \b \f \n \r \t \v");
        // Octal 101 is 65, the letter A. Octal 777 is 511, or 0x1FF: a value above one byte is
        // kept as a code point and not cut to 0xFF.
        QTest::newRow("octal") << "'\\101\\0\\7\\777x'" << QStringLiteral("A") + QChar(0) + QChar(7) + QChar(0x1FF) + u'x';
        QTest::newRow("octal stops at three digits") << "'\\1011'" << "A1";
        QTest::newRow("hex") << "'\\x41\\xfF'" << QStringLiteral("A") + QChar(0xFF);
        QTest::newRow("u") << "'\\u0416'" << "Ж";
        QTest::newRow("U beyond the basic plane") << "'\\U0001F600'" << QString::fromUcs4(U"\U0001F600", 1);
        // Character names are matched without regard to case, as the lower-case second name shows.
        QTest::newRow("named") << "'\\N{CYRILLIC CAPITAL LETTER ZHE}\\N{latin small letter a}'" << "Жa";
        QTest::newRow("named ideograph") << "'\\N{CJK UNIFIED IDEOGRAPH-4E00}'" << QString(QChar(0x4E00));
        QTest::newRow("line continuation in a string") << "'a\\\nb'" << "ab";
        QTest::newRow("quote kept inside raw") << "r'a\\'b'" << "a\\'b";
        QTest::newRow("raw continuation kept") << "r'a\\\nb'" << "a\\\nb";
        QTest::newRow("other quote inside") << "\"it's\"" << "it's";
        // One or two quotes in a row do not close a triple-quoted literal; it takes three
        // together.
        QTest::newRow("triple with inner quotes") << "'''a''b'c'''" << "a''b'c";
        QTest::newRow("double triple") << "\"\"\"x\"y\"\"\"" << "x\"y";
        QTest::newRow("unknown escape") << "'\\d\\w'" << "\\d\\w";
    }
    void escapes() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        const Tree t = parse_formula(text);
        // The kind is checked first, since the text field is the literal's value for a Text
        // constant.
        QCOMPARE(t.at(t.body).constant, ConstKind::Text);
        QCOMPARE(t.at(t.body).text, value);
    }

    // The bounds: refused with their own messages, just below them accepted.
    void bounds() {
        // Turns both outcomes into a text, so that acceptance and a particular refusal can be
        // compared in the same way.
        const auto message = [](const QString& text) {
            try {
                parse_formula(text);
                return QStringLiteral("parsed");
            } catch (const FormulaSyntaxError& e) {
                return e.message();
            }
        };
        // One digit and 99,999 blanks make exactly 100,000 characters, the last accepted length;
        // the blank added below is the one too many. Blanks count like other characters.
        const QString longest = QStringLiteral("1") + QString(99'999, u' ');
        QCOMPARE(message(longest), QStringLiteral("parsed"));
        QCOMPARE(message(longest + u' '), QStringLiteral("Формула слишком длинная"));
        // Characters beyond the basic plane count once.
        const QString wide = QStringLiteral("'") + QString::fromUcs4(U"\U0001F600", 1).repeated(99'998) + u'\'';
        // 99,998 emoji and two quotes are 100,000 characters but 199,998 UTF-16 units, so a limit
        // checked against QString::size() would refuse this text.
        QCOMPARE(message(wide), QStringLiteral("parsed"));

        // For prefix operators such as the minus the closing part is empty, and depth is then the
        // number of operators in a row.
        const auto nested = [](const QString& open, const QString& close, int depth) {
            return open.repeated(depth) + u'1' + close.repeated(depth);
        };
        const QString deep = QStringLiteral("Слишком глубокая вложенность в формуле");
        QCOMPARE(message(nested("(", ")", 100)), QStringLiteral("parsed"));
        QCOMPARE(message(nested("(", ")", 101)), deep);
        QCOMPARE(message(nested("[", "]", 101)), deep);
        QCOMPARE(message(nested("f(", ")", 101)), deep);
        QCOMPARE(message(nested("-", "", 100)), QStringLiteral("parsed"));
        QCOMPARE(message(nested("-", "", 101)), deep);
        QCOMPARE(message(nested("not ", "", 101)), deep);
        QCOMPARE(message(nested("2**", "", 101)), deep);
        // The minus and the bracket draw on one common count: 51 pairs make 102 levels, past the
        // limit of 100, though neither reaches it alone.
        QCOMPARE(message(nested("-(", ")", 51)), deep);
        QCOMPARE(message(QStringLiteral("1 if 1 else ").repeated(101) + u'1'), deep);
        QCOMPARE(message(nested("(", "", 5000)), deep);   // refused before the brackets are matched

        // Long flat chains are not nesting: they parse, and the tree frees without recursion.
        QCOMPARE(message(QStringLiteral("1+").repeated(49'000) + u'1'), QStringLiteral("parsed"));
        // Each .b wraps everything before it in a new node, so the tree is 49,000 levels deep
        // while the limit is 100. The limit must therefore count nesting in the text, not the
        // depth of the tree, and code that walks or frees such a tree by recursion could exhaust
        // the stack. The text has 98,001 characters, still under the length bound.
        QCOMPARE(message(QStringLiteral("a") + QStringLiteral(".b").repeated(49'000)), QStringLiteral("parsed"));
        QCOMPARE(message(QStringLiteral("f") + QStringLiteral("()").repeated(49'000)), QStringLiteral("parsed"));
    }

    // The message names where the parse stopped and never the whole expression.
    void message_names_the_place() {
        try {
            parse_formula(QStringLiteral("(1 +\n 2 $ 3)"));
            QFAIL("parsed");
        } catch (const FormulaSyntaxError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("«$»")), qPrintable(e.message()));
            // Lines and positions count from one, and positions restart on each line. In " 2 $ 3)"
            // the blank is 1, the digit 2, the next blank 3 and the dollar sign 4.
            QVERIFY2(e.message().contains(QStringLiteral("строка 2, позиция 4")), qPrintable(e.message()));
        }
    }
};

// This defines a main, so the file builds as a test program of its own and cannot be linked
// together with another test that does the same.
QTEST_APPLESS_MAIN(TestFormulaGrammar)
#include "test_formula_grammar.moc"
