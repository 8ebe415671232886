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
"""

# A method's definition, and whether the check must refuse it.
CASES = [
    ("STDMETHODIMP CThing::get_A(LONG* v)\n{\n    return ComCall(GlobalLog(), [&] { *v = m_a; return S_OK; });\n}\n", False),
    ("STDMETHODIMP get_A(LONG* v) override { return this->ComGet(\"A\", v, m_a, E_POINTER, kUnit.Here()); }\n", False),
    ("STDMETHODIMP put_A(LONG v) override { return ComPut(m_a, v); }\n", False),
    ("STDMETHODIMP get_Count(LONG* c) override\n{\n    const std::lock_guard serving(this->CallLock());\n"
     "    *c = 1;\n    return S_OK;\n}\n", False),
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
    # A lock that is not the object's.
    ("STDMETHODIMP get_A(LONG* v) override\n{\n    const std::lock_guard serving(m_other);\n"
     "    *v = m_a;\n    return S_OK;\n}\n", True),
]


class ServedMethods(unittest.TestCase):
    def check(self, method):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "thing.cpp"
            path.write_text("// A class.\n" + HELPERS + method, encoding="utf-8")
            result = subprocess.run([sys.executable, CHECK, path], capture_output=True, text=True, check=False)
            return result, f"{path}:{HELPERS.count(chr(10)) + 2}: "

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


if __name__ == "__main__":
    unittest.main()
