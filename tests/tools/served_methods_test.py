"""Runs the lock check on small classes: a COM method that can reach its object's state without the object's lock must
be named, at its line, and one that serves must pass."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "served_methods.py"

# Helpers that the methods below may hand their calls to, as an object's members and as free functions.
HELPERS = """\
HRESULT CThing::Get(const char* name, LONG* out, const LONG& field) const
{
    return ComCall(name, GlobalLog(), [&] { *out = field; return S_OK; });
}
HRESULT CThing::Copying(LONG* out, LONG field) const
{
    return ComCall(GlobalLog(), [&] { *out = field; return S_OK; });
}
HRESULT Free(LONG* out, const LONG& field)
{
    return UnlockedCall(GlobalLog(), [&] { *out = field; return S_OK; });
}
template <class T>
HRESULT ComGet(const CTraceName& name, T* out, const T& field, HRESULT nullCode, CLocation location) const noexcept
{
    return ComCall(name, GlobalLog(), [&] { *out = field; return S_OK; });
}
template <class T>
HRESULT ComGet(T* out, const T& field, HRESULT nullCode) const noexcept
{
    return ComCall([&] { *out = field; return S_OK; });
}
template <class T>
HRESULT ComPut(T& field, T value) const noexcept
{
    const CReentrantHold serving(CallLock());
    if (!serving)
        return RefuseCallBack(GlobalLog());
    field = value;
    return S_OK;
}
"""

# Two helpers of one name, only one of which locks: the call takes the one that does not.
OVERLOADS = """\
HRESULT CThing::Show(LONG* out, const LONG& field) const
{
    return ComCall(GlobalLog(), [&] { *out = field; return S_OK; });
}
HRESULT CThing::Show(double* out, const double& field, int digits = 2) const
{
    *out = field;
    return S_OK;
}
"""

# A counter that reads the object's state.
COUNT = "LONG Count() const { return static_cast<LONG>(m_items.size()); }\n"

# A method's definition, and whether the check must refuse it.
CASES = [
    ("STDMETHODIMP CThing::get_A(LONG* v)\n{\n    return ComCall(GlobalLog(), [&] { *v = m_a; return S_OK; });\n}\n", False),
    ("STDMETHODIMP get_A(LONG* v) override { return this->ComGet(\"A\", v, m_a, E_POINTER, kUnit.Here()); }\n", False),
    ("STDMETHODIMP put_A(LONG v) override { return ComPut(m_a, v); }\n", False),
    ("STDMETHODIMP get_Count(LONG* c) override\n{\n    const CReentrantHold serving(this->CallLock());\n"
     "    if (!serving)\n        return RefuseCallBack(GlobalLog());\n    *c = 1;\n    return S_OK;\n}\n", False),
    # A hold that goes on without the lock, where a call back would have waited for it.
    ("STDMETHODIMP get_Count(LONG* c) override\n{\n    const CReentrantHold serving(this->CallLock());\n"
     "    *c = 1;\n    return S_OK;\n}\n", True),
    ("STDMETHODIMP get_A(LONG* v) override { return Get(\"get_A\", v, m_a); }\n", False),
    ("STDMETHODIMP Reserved() override { return E_NOTIMPL; }\n", False),
    ("STDMETHODIMP_(ULONG) AddRef() final { return ++m_references; }\n", False),
    # No lock at all, as a Clear that empties the items while another thread reads one.
    ("STDMETHODIMP CThing::Clear()\n{\n    const CDLogFunctionTrace trace(\"Clear\", GlobalLog());\n"
     "    m_items.clear();\n    return S_OK;\n}\n", True),
    # A free helper's boundary takes no lock.
    ("STDMETHODIMP get_A(LONG* v) override { return Free(v, m_a); }\n", True),
    ("STDMETHODIMP get_A(LONG* v) override { return UnlockedCall(GlobalLog(), [&] { *v = m_a; return S_OK; }); }\n",
     True),
    # A check of the state before the lock, as the selection that was tested against bursts that another adds.
    ("STDMETHODIMP put_S(LONG v) override\n{\n    if (v != m_s && !m_items.empty())\n        return E_FAIL;\n"
     "    return ComPut(m_s, v);\n}\n", True),
    # A member copied into the helper's argument is read before the helper locks.
    ("STDMETHODIMP get_A(LONG* v) override { return Copying(v, m_a); }\n", True),
    ("STDMETHODIMP get_A(LONG* v) override { return Get(\"get_A\", v, m_table.at(1)); }\n", True),
    # The boundary's own arguments are worked out before it locks too.
    ("STDMETHODIMP get_A(LONG* v) override { return ComGet(\"A\", v, m_table.at(1), E_POINTER, kUnit.Here()); }\n",
     True),
    ("STDMETHODIMP get_N(LONG* v) override\n{\n    return ComCall(GlobalLog(), [v, n = m_items.size()] {\n"
     "        *v = static_cast<LONG>(n);\n        return S_OK;\n    });\n}\n", True),
    ("STDMETHODIMP Clear() override\n{\n    return ComCall(NameOf(m_items.back()), GlobalLog(), [&] {\n"
     "        m_items.clear();\n        return S_OK;\n    });\n}\n", True),
    ("STDMETHODIMP get_N(LONG* v) override\n{\n    return ComCall(GlobalLog(), [v, &items = m_items] {\n"
     "        *v = static_cast<LONG>(items.size());\n        return S_OK;\n    });\n}\n", False),
    # A member of another number type than the reference binds to a copy, made before the lock.
    ("std::int32_t m_small = 0;\nSTDMETHODIMP get_A(LONG* v) override { return Get(\"get_A\", v, m_small); }\n", True),
    ("LONG m_wide = 0;\nSTDMETHODIMP get_A(LONG* v) override { return Get(\"get_A\", v, m_wide); }\n", False),
    ("HRESULT CThing::Narrow(const char* name, LONG* out, const std::int32_t& field) const\n{\n"
     "    return ComGet<LONG>(name, out, field, E_POINTER, kUnit.Here());\n}\n"
     "STDMETHODIMP get_A(LONG* v) override { return Narrow(\"get_A\", v, m_small); }\n", True),
    # A helper of which only the overload that the call does not take locks.
    (OVERLOADS + "STDMETHODIMP get_D(double* v) override { return Show(v, m_d); }\n", True),
    # A form of the boundary whose definition is at hand is held to the rule, not trusted by its name.
    ("template <class T>\nHRESULT ComPut(T& field, T value) const noexcept\n{\n    field = value;\n"
     "    return S_OK;\n}\nSTDMETHODIMP put_A(LONG v) override { return ComPut(m_a, v); }\n", True),
    # A lock that is not the object's.
    ("STDMETHODIMP get_A(LONG* v) override\n{\n    const CReentrantHold serving(m_other);\n    if (!serving)\n"
     "        return RefuseCallBack(GlobalLog());\n"
     "    *v = m_a;\n    return S_OK;\n}\n", True),
    ("STDMETHODIMP get_A(LONG* v) override\n{\n    const std::lock_guard serving(m_otherLock);\n"
     "    *v = m_a;\n    return S_OK;\n}\n", True),
    # A function of ours that an argument calls runs before the lock: it may read no state, here or further down.
    (COUNT + "STDMETHODIMP get_Count(LONG* out) override { return ComGet(out, Count(), E_POINTER); }\n", True),
    (COUNT + "STDMETHODIMP get_Count(LONG* out) override { return ComGet(out, this->Count(), E_POINTER); }\n", True),
    (COUNT + "STDMETHODIMP get_A(LONG* v) override { return Get(\"get_A\", v, Count()); }\n", True),
    (COUNT + "STDMETHODIMP get_A(LONG* v) override { return Get(\"get_A\", v, static_cast<LONG>(Count())); }\n",
     True),
    ("LONG Size() const { return m_size; }\nLONG Count() const { return Size() + 1; }\n"
     "STDMETHODIMP get_Count(LONG* out) override { return ComGet(out, Count(), E_POINTER); }\n", True),
    ("LONG Value() const { return m_a; }\n"
     "STDMETHODIMP get_A(LONG* v) override { return ComGet(v, Value(), E_POINTER); }\n", True),
    ("CTraceName Trace(const char* method) const { return {m_name, method}; }\nconst char* m_name = nullptr;\n"
     "STDMETHODIMP Stop() override { return ComCall(Trace(\"Stop\"), [&] { return S_OK; }); }\n", True),
    ("class CBase {\n    LONG Count() const { return m_n; }\n};\nclass CThing : public CBase {\n"
     "    STDMETHODIMP get_N(LONG* v) override { return ComGet(v, Count(), E_POINTER); }\n};\n", True),
    # The nearest class's definition is the one that the call means, not another class's of the same name.
    ("class COther {\n    LONG Count() const { return 3; }\n};\n"
     "class CThing {\n    LONG Count() const { return m_n; }\n"
     "    STDMETHODIMP get_N(LONG* v) override { return ComGet(v, Count(), E_POINTER); }\n};\n", True),
    # One that hands out the member itself by reference, or reads only constant members, or none, reads nothing.
    ("IDLogInterface& Log() { return m_log; }\n"
     "STDMETHODIMP Stop() override { return ComCall(Log(), [&] { return S_OK; }); }\n", False),
    ("CTraceName Trace(const char* method) const { return {m_identity.name, method}; }\nconst CIdentity& m_identity;\n"
     "STDMETHODIMP Stop() override { return ComCall(Trace(\"Stop\"), Log(), [&] { return S_OK; }); }\n", False),
    ("class CThing {\n    LONG Count() const { return 3; }\n};\n"
     "class COther {\n    LONG Count() const { return m_n; }\n};\n"
     "STDMETHODIMP CThing::get_N(LONG* v) { return ComGet(v, Count(), E_POINTER); }\n", False),
    # A call into the standard library, or of a constructor, reads nothing of ours; what it is given is checked.
    ("STDMETHODIMP get_N(LONG* v) override { return ComGet(v, std::size(m_table), E_POINTER); }\n", True),
    ("STDMETHODIMP Stop() override { return ComCall(COuts(nullptr), [&] { return S_OK; }); }\n", False),
]

# Definitions of the object's lock, each before a method that serves under it, and whether the check must refuse them.
CALL_LOCKS = [
    ("CReentrantLock& CallLock() const override { return m_calls; }\n", False),
    ("CReentrantLock& CallLock() const final { return CComRoot::CallLock(); }\n", False),
    ("CReentrantLock& CallLock() const override { return m_otherLock; }\n", True),
    ("CReentrantLock& CallLock() const override { return m_owner->CallLock(); }\n", True),
    ("CLock& CallLock()\n{\n    return g_lock;\n}\n", True),
]
SERVING = "STDMETHODIMP get_A(LONG* v) override\n{\n    const CReentrantHold serving(CallLock());\n" \
          "    if (!serving)\n        return RefuseCallBack(GlobalLog());\n    *v = m_a;\n    return S_OK;\n}\n"


class ServedMethods(unittest.TestCase):
    def check(self, method, refused_at="STDMETHODIMP"):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "thing.cpp"
            path.write_text("// A class.\n" + HELPERS + method, encoding="utf-8")
            result = subprocess.run([sys.executable, CHECK, path], capture_output=True, text=True, check=False)
            line = HELPERS.count("\n") + method[: method.index(refused_at)].count("\n") + 2
            return result, f"{path}:{line}: "

    def test_names_each_method_that_takes_no_lock(self):
        for method, refused in CASES:
            with self.subTest(method):
                result, where = self.check(method)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)
                if refused:
                    self.assertTrue(result.stdout.startswith(where), result.stdout)
                    self.assertIn("takes no lock", result.stdout)
                else:
                    self.assertEqual(result.stdout, "")

    def test_names_each_call_lock_that_hands_out_another_lock(self):
        for definition, refused in CALL_LOCKS:
            with self.subTest(definition):
                result, where = self.check(definition + SERVING, refused_at="CallLock")
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)
                if refused:
                    self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                    self.assertTrue(result.stdout.startswith(where), result.stdout)
                    self.assertIn("CallLock hands out another lock than the object's", result.stdout)
                else:
                    self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
