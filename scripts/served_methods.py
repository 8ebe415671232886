#!/usr/bin/env python3
"""Refuses a COM method of ours that does not serve under its object's lock.

An object serves one call at a time because every one of its methods opens with the object's boundary: a member
ComCall, ComGet or ComPut, or a guard on CallLock(). The boundary without a lock has another name, UnlockedCall, so a
free helper cannot look as if it locked. What this checks is that no STDMETHODIMP forgets to open so, or to hand the
whole call to a helper that opens so (`return Helper(arguments);`), every overload of which that the call may mean
serves. The boundary's own forms are held to the same rule wherever their definitions are among the files.

The arguments of the boundary, or of a helper that the whole call goes to, are worked out before the lock is taken,
so none of them may read state: one that names a member must be the member itself, bound to a reference of the
member's own type (a reference of another type binds to a copy), a lambda may capture nothing by initialiser, and a
function of ours that one calls (`Count()`, `this->Count()`) may itself name no member but one that is declared const,
or the member that it hands out by reference (`Log()`), and call only such functions. The lock that the boundary and
the guard take is the object's own only if no class hands out another from CallLock(), so none may. The few methods
that need no lock are named below, each with its reason.

    served_methods.py FILE...     prints file:line: what for each method that takes no lock, and exits 1 if any
"""

import re
import sys
from pathlib import Path

# The boundary's forms, each of which takes the object's lock before anything else runs; and a guard on the lock, which
# goes no further when a call back would have had to wait for it.
BOUNDARY = {"ComCall", "ComGet", "ComPut"}
GUARD = re.compile(r"const CReentrantHold serving\((this->)?CallLock\(\)\);\s*if \(!serving\)\s*return RefuseCallBack\(")
# What CallLock() hands out: the one lock of each object, which CComRoot holds (src/com/root.h), or CComRoot's own
# answer, to which a class that derives from it more than once points its faces.
OBJECT_LOCK = re.compile(r"return ((this->)?m_calls|CComRoot::CallLock\(\));")

# Methods that touch no state that calls share, or must not wait for a call under way.
EXEMPT = {
    # The reference count is atomic, and the identity never changes.
    "QueryInterface": "identity",
    "AddRef": "identity",
    "Release": "identity",
    "InterfaceSupportsErrorInfo": "identity",
    # The type description is loaded once under a lock of its own; Invoke enters the method, which serves itself.
    "GetTypeInfoCount": "type information",
    "GetTypeInfo": "type information",
    "GetIDsOfNames": "type information",
    "Invoke": "type information",
}

# Whole files whose methods have locks of their own that host events take, so that an event never waits for a call.
EXEMPT_FILES = {
    "class_factory.cpp": "the class factory holds nothing but the module's count",
    "connection_points.cpp": "the sinks have a lock of their own, which events take",
    "connection_points.h": "the sinks have a lock of their own, which events take",
}

# A host event, which never takes an object's lock; or a body that touches nothing at all.
ALSO_FINE = re.compile(r"return Deliver\(|return (S_OK|E_NOTIMPL);\s*$")

METHOD = re.compile(r"\bSTDMETHODIMP(?:_\([^)]*\))?\s+((?:\w+::)*)(\w+)\s*\(")

# Any function's definition: a name, its parameters, what may stand between them and the body, and the body.
FUNCTION = re.compile(r"\b(\w+)\s*\(")
BETWEEN = re.compile(r"\s*(const|noexcept|override|final|\s)*(->\s*[\w:<>*& ]+)?\s*$")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "requires", "alignof"}
# The template head just before a definition, whose names stand for any type.
TEMPLATE = re.compile(r"template\s*<([^{};]*)>\s*(?:[\w:<>*&]+\s+)*$")
# A class's head: its name and what it derives from.
CLASS = re.compile(r"\b(?:struct|class)\s+(\w+)(?:\s+final)?\s*(?::([^;{}]*))?\{")

# A call of a function that may be ours: by its bare or qualified name, or through this->. A call on another object
# (x.F(), x->F()) reads that object, and x is checked itself; the standard library's read nothing of ours.
CALL = re.compile(r"(?:\bthis->|(?<![\w.>:]))((?:\w+::)*)(\w+)\s*(?:<[^()]*>)?\s*\(")
LIBRARIES = ("std::", "Microsoft::")
# A member of the object's own that a body names, not a field of another object (x.m_a, x->m_a).
OWN_MEMBER = re.compile(r"(?:\bthis->|(?<![\w.>]))(m_\w+)")
# A member's declaration, one to a line: its type and its name. One whose type is const, and no pointer that can be
# pointed elsewhere, never changes, so reading it reads no state that calls share.
MEMBER_DECLARATION = re.compile(r"^[ \t]*(?!return\b)([^;{}()=\n]*?)\b(m_\w+)\s*(?:=[^;{}]*|\{[^;{}]*\})?;", re.M)
CONSTANT = re.compile(r"(static\s+)?(const|constexpr)\b[^*]*$")

# An argument that names a member, and so reads nothing when it is bound to a reference.
MEMBER = re.compile(r"(this->)?m_\w+(\.\w+|\[\w+\])*$")

# A method that hands the whole call to a function; also where the function's result is only settled after it.
DELEGATION = re.compile(r"return (?:\w+\.Settle\()?(this->)?(\w+)(<[^()]*>)?\((.*)\)\)?;\s*$", re.S)

# A declaration of a member or of a field: its type and its name.
DECLARATION = re.compile(r"([\w:]+(?:<[^;{}()]*>)?)\s+(m_\w+|\w+)\s*(?:=[^;{}]*|\{[^;{}]*\})?;")
# Types between which a reference binds only to a converted copy.
NUMBERS = {"bool", "char", "short", "int", "long", "unsigned", "float", "double", "BOOL", "BYTE", "WORD", "DWORD",
           "UINT", "LONG", "ULONG", "HRESULT", "VARIANT_BOOL", "std::size_t", "size_t"} | {
    f"std::{sign}int{bits}_t" for sign in ("", "u") for bits in (8, 16, 32, 64)}
AGGREGATE = re.compile(r"\b(?:struct|class)\s+(\w+)[^;{]*\{")


def without_comments_and_strings(text):
    """The text with comments and the insides of string and character literals blanked, keeping every line break. A
    literal keeps a pair of quotes, so that it still counts as an argument."""

    def blank(match):
        blanked = re.sub(r"[^\n]", " ", match.group(0))
        return blanked if match.group(0).startswith("/") else f'"{blanked[1:-1]}"'

    pattern = r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
    return re.sub(pattern, blank, text, flags=re.S)


def closing(text, opening):
    """The index just past the bracket that closes the one at `opening`."""
    pairs = {"(": ")", "{": "}"}
    depth = 0
    for index in range(opening, len(text)):
        if text[index] in pairs:
            depth += 1
        elif text[index] in pairs.values():
            depth -= 1
            if depth == 0:
                return index + 1
    return len(text)


def definitions(text):
    """Each function defined in the text, members and free functions, as a Definition."""
    extents = classes(text)
    for match in FUNCTION.finditer(text):
        if match.group(1) in NOT_FUNCTIONS:
            continue
        after = closing(text, match.end() - 1)
        head = re.match(r"[^;{}]*", text[after:])
        brace = after + head.end()
        if brace < len(text) and text[brace] == "{" and BETWEEN.match(head.group(0)):
            parameters = split(text[match.end() : after - 1])
            before = TEMPLATE.search(text[max(0, match.start() - 300) : match.start()])
            names = set(re.findall(r"(?:class|typename)(?:\.\.\.)?\s+(\w+)", before.group(1))) if before else set()
            returned = text[text.rfind("\n", 0, match.start()) + 1 : match.start()]
            body = text[brace + 1 : closing(text, brace) - 1].strip()
            yield Definition(match.group(1), parameters, body, names, returned, owner(text, match.start(), extents),
                             text.count("\n", 0, match.start()) + 1)


def classes(text):
    """(name, start, end) of each class defined in the text, the body's braces included."""
    return [(m.group(1), m.end() - 1, closing(text, m.end() - 1)) for m in CLASS.finditer(text)]


def owner(text, at, extents):
    """The class of a function whose name stands at `at`: the one that qualifies it, or else the innermost class
    whose body holds it; None for a free function."""
    qualified = re.search(r"(\w+)(?:<[^<>()]*>)?::$", text[max(0, at - 200) : at])
    if qualified:
        return qualified.group(1)
    holding = [(start, name) for name, start, end in extents if start < at < end]
    return max(holding)[1] if holding else None


def calls(text):
    """(name, number of arguments) of each call in the text of a function that may be ours."""
    for match in CALL.finditer(text):
        if match.group(2) in NOT_FUNCTIONS or match.group(1).startswith(LIBRARIES):
            continue
        yield match.group(2), len(split(text[match.end() : closing(text, match.end() - 1) - 1]))


def split(listed):
    """The items of a list of arguments or parameters, split at the commas outside brackets. Angle brackets count
    only outside the others, where they are a template's; comparisons and arrows inside a lambda do not."""
    items, depth, angles, start = [], 0, 0, 0
    for index, char in enumerate(listed):
        depth += char in "([{"
        depth -= char in ")]}"
        pair = listed[max(0, index - 1) : index + 2]
        if depth == 0 and char in "<>" and not re.search(r"<=|>=|->|<<|>>", pair):
            angles = max(0, angles + (1 if char == "<" else -1))
        if char == "," and depth == 0 and angles == 0:
            items.append(listed[start:index].strip())
            start = index + 1
    last = listed[start:].strip()
    return items + [last] if last or items else items


class Code:
    """What the check knows of all the files: every function by name, and the declared types of members and fields."""

    def __init__(self, texts):
        self.functions = {}
        self.types = {}  # name -> type, of members and of fields alike; a name declared with two types is unknown
        self.fields = {}  # aggregate -> {field: type}
        self.bases = {}  # class -> the classes that it derives from
        constant = {}  # member -> whether every declaration of it is constant
        for text in texts:
            for definition in definitions(text):
                self.functions.setdefault(definition.name, []).append(definition)
            for match in CLASS.finditer(text):
                derived = self.bases.setdefault(match.group(1), set())
                for base in split(match.group(2) or ""):
                    derived.add(re.sub(r"<.*", "", base).split()[-1].split("::")[-1])
            for kind, name in MEMBER_DECLARATION.findall(text):
                constant[name] = constant.get(name, True) and bool(CONSTANT.match(kind.strip()))
            for match in DECLARATION.finditer(text):
                kind, name = match.groups()
                self.types[name] = kind if self.types.get(name, kind) == kind else None
            for match in AGGREGATE.finditer(text):
                body = text[match.end() : closing(text, match.end() - 1) - 1]
                self.fields[match.group(1)] = {n: k for k, n in DECLARATION.findall(body)}
        self.constants = {name for name, is_constant in constant.items() if is_constant}
        # The boundary is trusted by its name only where its definitions are not among the files.
        self.trusted = {name for name in BOUNDARY if name not in self.functions}
        changed = True
        while changed:
            changed = False
            for overloads in self.functions.values():
                for definition in overloads:
                    if not definition.serving and self.serves(definition.body, definition.parameters, definition.owner):
                        definition.serving = changed = True

    def type_of(self, argument, parameters):
        """The declared type of a member, a field of a member, or a parameter of the caller; None where unknown."""
        argument = re.sub(r"^this->", "", argument)
        if not argument.startswith("m_"):
            found = [p for p in parameters if re.search(rf"\b{re.escape(argument)}$", p)]
            return bare(found[0][: -len(argument)]) if found else None
        parts = re.split(r"\.", re.sub(r"\[\w+\]", "", argument))
        kind = self.types.get(parts[0])
        for part in parts[1:]:
            kind = self.fields.get(bare(kind) if kind else "", {}).get(part)
        return bare(kind) if kind else None

    def serves(self, body, parameters, within):
        """Whether a body, of a function of the class `within`, opens with the boundary's guard, or hands the whole
        call to a function every overload of which that it may mean serves, with arguments that read nothing before
        the lock."""
        if GUARD.match(body):
            return True
        delegation = DELEGATION.match(body)
        if not delegation:
            return False
        name, explicit = delegation.group(2), delegation.group(3)
        arguments = split(delegation.group(4))
        if not all(self.reads_nothing(argument, within) for argument in arguments):
            return False
        if name in self.trusted:
            return True
        overloads = [d for d in self.functions.get(name, []) if takes(d.parameters, len(arguments))]
        if not overloads or not all(d.serving for d in overloads):
            return False
        substituted = split(explicit[1:-1]) if explicit else []
        named = [(i, a) for i, a in enumerate(arguments) if MEMBER.match(a) or self.type_of(a, parameters)]
        for index, argument in named:
            at = [overload.parameters[min(index, len(overload.parameters) - 1)] for overload in overloads]
            if MEMBER.match(argument) and any("&" not in parameter for parameter in at):
                return False  # a member copied into the argument is read before the lock
        # A reference of another number type binds to a copy made before the lock. Of overloads that bind exactly
        # and ones that convert the compiler takes the former, so only a call that no overload binds exactly is
        # refused.
        return any(
            all(binds(overload, overload.parameters[min(i, len(overload.parameters) - 1)], substituted,
                      self.type_of(a, parameters)) for i, a in named)
            for overload in overloads
        )
        return True

    def reads_nothing(self, argument, within):
        """Whether an argument can be worked out without reading the object's state: it names no member other than as
        the member itself, a lambda captures nothing by an initialiser, other than a reference to a member, and each
        function of ours that it calls reads nothing."""
        if argument.startswith("["):
            captures = split(argument[1 : argument.index("]")])
            return all("=" not in c.strip("=") or re.fullmatch(r"&\s*\w+\s*=\s*(this->)?m_\w+", c) for c in captures)
        if "m_" in argument and not MEMBER.match(argument):
            return False
        return all(self.call_reads_nothing(name, count, within, set()) for name, count in calls(argument))

    def call_reads_nothing(self, name, count, within, judged):
        """Whether a call from a function of the class `within` reads nothing, whichever of the definitions that it
        may mean it takes: those of the nearest of the class and its bases that defines the name, which hide those
        further off; else the free ones; else any of its name. A function that none of the files defines is not
        ours."""
        named = self.functions.get(name, [])
        overloads = [d for d in named if takes(d.parameters, count)]
        meant = [d for d in overloads if d.owner is None] or overloads
        for level in self.lineage(within):
            if any(d.owner in level for d in named):
                meant = [d for d in overloads if d.owner in level] or meant
                break
        return all(self.body_reads_nothing(definition, judged) for definition in meant)

    def body_reads_nothing(self, definition, judged):
        """Whether a function names no member of its object but constant ones, or the member that it hands out by
        reference, and calls only functions that read nothing. One already being judged is judged there."""
        if definition in judged:
            return True
        judged.add(definition)
        itself = re.fullmatch(r"return (this->)?m_\w+;", definition.body) and "&" in definition.returned
        if not itself and not set(OWN_MEMBER.findall(definition.body)) <= self.constants:
            return False
        return all(self.call_reads_nothing(name, count, definition.owner, judged)
                   for name, count in calls(definition.body))

    def lineage(self, within):
        """The class, then the classes that it derives from, then theirs, as far as the files tell: a set for each
        step."""
        seen, level = set(), {within} if within else set()
        while level:
            yield level
            seen |= level
            level = {base for name in level for base in self.bases.get(name, ())} - seen


class Definition:
    def __init__(self, name, parameters, body, names, returned, owner, line):
        self.name, self.parameters, self.body, self.names = name, parameters, body, names
        # The text before the name on its line, which holds the type that it returns; the class it belongs to.
        self.returned, self.owner, self.line = returned, owner, line
        self.serving = False

    def bound_type(self, parameter, substituted):
        """The type that a reference parameter binds to, with explicit template arguments in place; None where a
        template's own name is left in it, so that any type would do."""
        kind = re.sub(r"\s*\w+\s*(=.*)?$", "", parameter.strip())
        order = [n for n in re.findall(r"\b\w+\b", " ".join(sorted(self.names)))]
        for name, value in zip(order, substituted) if len(self.names) == 1 else []:
            kind = re.sub(rf"\b{name}\b", value, kind)
        if any(re.search(rf"\b{name}\b", kind) for name in self.names):
            return None
        return bare(kind)


def binds(overload, parameter, substituted, given):
    """Whether an argument of type `given` binds to the parameter without a copy: anything but a reference of one
    number type to a value of another."""
    if "&" not in parameter or not given:
        return True
    wanted = overload.bound_type(parameter, substituted)
    return not (wanted in NUMBERS and given in NUMBERS and wanted != given)


def bare(kind):
    """A type without const, reference and blanks."""
    return re.sub(r"\bconst\b|&|\s", "", kind)


def takes(parameters, count):
    """Whether a function of these parameters can be called with `count` arguments, defaults and packs counted."""
    if parameters == ["void"]:
        parameters = []
    required = len([p for p in parameters if "=" not in p and "..." not in p])
    variadic = any("..." in parameter for parameter in parameters)
    return required <= count and (variadic or count <= len(parameters))


def unserved(path, text, helpers):
    """(line, name) of each method defined in the text that does not open with the object's boundary."""
    if path.name in EXEMPT_FILES:
        return []
    found = []
    extents = classes(text)
    for match in METHOD.finditer(text):
        name = match.group(2)
        after = closing(text, match.end() - 1)
        parameters = split(text[match.end() : after - 1])
        head = re.match(r"[^;{]*", text[after:])
        brace = after + head.end()
        if brace >= len(text) or text[brace] != "{" or name in EXEMPT:
            continue  # a declaration, or a method that needs no lock
        body = text[brace + 1 : closing(text, brace) - 1].strip()
        within = owner(text, match.start(2), extents)
        if not helpers.serves(body, parameters, within) and not ALSO_FINE.match(body):
            found.append((text.count("\n", 0, match.start()) + 1, match.group(1) + name))
    return found


def foreign_locks(text):
    """The line of each definition of CallLock() in the text that hands out another lock than the object's own."""
    return [d.line for d in definitions(text) if d.name == "CallLock" and not OBJECT_LOCK.fullmatch(d.body)]


def main(paths):
    texts = {Path(path): without_comments_and_strings(Path(path).read_text(encoding="utf-8")) for path in paths}
    helpers = Code(texts.values())
    faults = 0
    for path, text in texts.items():
        for line, name in unserved(path, text, helpers):
            print(f"{path}:{line}: {name} does not open with its object's boundary, so it takes no lock")
            faults += 1
        for line in foreign_locks(text):
            print(f"{path}:{line}: CallLock hands out another lock than the object's, so its boundary takes no lock")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
