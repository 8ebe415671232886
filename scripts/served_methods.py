#!/usr/bin/env python3
"""Refuses a COM method of ours that does not serve under its object's lock.

An object serves one call at a time because every one of its methods opens with the object's boundary: a member
ComCall, ComGet or ComPut, or a guard on CallLock(). The boundary without a lock has another name, UnlockedCall, so a
free helper cannot look as if it locked. What this checks is that no STDMETHODIMP forgets to open so, or to hand the
whole call to a helper that opens so (`return Helper(arguments);`). Its arguments are worked out before the helper
takes the lock, so one that names a member must be bound to a reference, never copied. The few methods that need no
lock are named below, each with its reason.

    served_methods.py FILE...     prints file:line: what for each method that takes no lock, and exits 1 if any
"""

import re
import sys
from pathlib import Path

# What a method's body may open with: each of these takes the object's lock before anything else runs.
SERVING = re.compile(
    r"return (this->)?(ComCall|ComGet|ComPut)(<[^>]*>)?\(|const std::lock_guard serving\((this->)?CallLock\(\)\);"
)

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

# An argument that names a member, and so reads nothing when it is bound to a reference.
MEMBER = re.compile(r"(this->)?m_\w+(\.\w+|\[\w+\])*$")

# A method that hands the whole call to a helper.
DELEGATION = re.compile(r"return (this->)?(\w+)(<[^>]*>)?\((.*)\);\s*$", re.S)


def without_comments_and_strings(text):
    """The text with comments and the insides of string and character literals blanked, keeping every line break."""

    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))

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
    """(name, parameters, body) of each function defined in the text, members and free functions alike."""
    for match in FUNCTION.finditer(text):
        if match.group(1) in NOT_FUNCTIONS:
            continue
        after = closing(text, match.end() - 1)
        head = re.match(r"[^;{}]*", text[after:])
        brace = after + head.end()
        if brace < len(text) and text[brace] == "{" and BETWEEN.match(head.group(0)):
            parameters = split(text[match.end() : after - 1])
            yield match.group(1), parameters, text[brace + 1 : closing(text, brace) - 1].strip()


def split(listed):
    """The items of a list of arguments or parameters, split at the commas outside brackets."""
    items, depth, start = [], 0, 0
    for index, char in enumerate(listed):
        depth += char in "(<[{"
        depth -= char in ")>]}"
        if char == "," and depth == 0:
            items.append(listed[start:index].strip())
            start = index + 1
    last = listed[start:].strip()
    return items + [last] if last or items else items


def serving_helpers(texts):
    """Every function defined in the texts, by name: for each definition its parameters and whether it serves, that
    is opens with the object's boundary or hands its whole call to a function that serves."""
    found = {}
    for text in texts:
        for name, parameters, body in definitions(text):
            found.setdefault(name, []).append([parameters, body, False])
    changed = True
    while changed:
        changed = False
        for overloads in found.values():
            for definition in overloads:
                if not definition[2] and serves(definition[1], found):
                    definition[2] = changed = True
    return found


def takes(parameters, count):
    """Whether a function of these parameters can be called with `count` arguments."""
    variadic = any("..." in parameter for parameter in parameters)
    return len(parameters) == count or (variadic and count >= len(parameters) - 1)


def serves(body, functions):
    """Whether a body opens with the boundary, or hands the whole call to a function every overload of which that it
    may mean serves and binds each member that it is given to a reference, so that nothing is read before the lock."""
    if SERVING.match(body):
        return True
    delegation = DELEGATION.match(body)
    if not delegation:
        return False
    arguments = split(delegation.group(4))
    overloads = [d for d in functions.get(delegation.group(2), []) if takes(d[0], len(arguments))]
    if not overloads or not all(serving for _, _, serving in overloads):
        return False
    return all(
        "m_" not in argument
        or (MEMBER.match(argument) and all("&" in parameters[min(index, len(parameters) - 1)] for parameters, _, _ in overloads))
        for index, argument in enumerate(arguments)
    )


def unserved(path, text, helpers):
    """(line, name) of each method defined in the text that does not open with the object's boundary."""
    if path.name in EXEMPT_FILES:
        return []
    found = []
    for match in METHOD.finditer(text):
        name = match.group(2)
        after = closing(text, match.end() - 1)
        head = re.match(r"[^;{]*", text[after:])
        brace = after + head.end()
        if brace >= len(text) or text[brace] != "{" or name in EXEMPT:
            continue  # a declaration, or a method that needs no lock
        body = text[brace + 1 : closing(text, brace) - 1].strip()
        if not serves(body, helpers) and not ALSO_FINE.match(body):
            found.append((text.count("\n", 0, match.start()) + 1, match.group(1) + name))
    return found


def main(paths):
    texts = {Path(path): without_comments_and_strings(Path(path).read_text(encoding="utf-8")) for path in paths}
    helpers = serving_helpers(texts.values())
    faults = 0
    for path, text in texts.items():
        for line, name in unserved(path, text, helpers):
            print(f"{path}:{line}: {name} does not open with its object's boundary, so it takes no lock")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
