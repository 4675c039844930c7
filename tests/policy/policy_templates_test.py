#!/usr/bin/env python3
"""The Group Policy templates in packaging/policy: well-formed, every string,
presentation, category and supported-on reference resolves, and the key and
value they write are the ones the host reads.
Writes a GoogleTest-style report:  policy_templates_test.py --xml FILE"""
import re
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / "tests"))
from junit_report import write_report  # noqa: E402

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
ADMX = TOP / "packaging/policy/vantolo.admx"
ADML = TOP / "packaging/policy/en-US/vantolo.adml"
HOST_SOURCE = TOP / "commands/enterprise_settings_win.cpp"


def host_names():
    """The policy key and value name as the host's code spells them."""
    text = HOST_SOURCE.read_text()
    key = re.search(r'POLICY_KEY\[\] = L"([^"]*)"', text).group(1).replace("\\\\", "\\")
    value = re.search(r'POLICY_VALUE\[\] = L"([^"]*)"', text).group(1)
    return key, value


class PolicyTemplates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.admx = ET.parse(ADMX).getroot()
        cls.adml = ET.parse(ADML).getroot()
        resources = cls.adml.find("p:resources", NS)
        cls.strings = {s.get("id") for s in resources.findall("p:stringTable/p:string", NS)}
        cls.presentations = {p.get("id"): p for p in resources.findall("p:presentationTable/p:presentation", NS)}

    def references(self, prefix):
        """Every $(prefix.NAME) in the template's attributes."""
        found = set()
        for element in self.admx.iter():
            for value in element.attrib.values():
                found.update(re.findall(r"\$\(" + prefix + r"\.([^)]*)\)", value))
        return found

    def test_every_string_and_presentation_reference_resolves(self):
        strings = self.references("string")
        self.assertTrue(strings, "the template names no strings")
        self.assertEqual(strings - self.strings, set(), "strings missing from the .adml")
        presentations = self.references("presentation")
        self.assertTrue(presentations, "the template names no presentation")
        self.assertEqual(presentations - set(self.presentations), set(), "presentations missing from the .adml")

    def test_categories_supported_on_and_elements_resolve(self):
        categories = {c.get("name") for c in self.admx.findall("p:categories/p:category", NS)}
        supported = {d.get("name") for d in self.admx.findall("p:supportedOn/p:definitions/p:definition", NS)}
        for policy in self.admx.findall("p:policies/p:policy", NS):
            self.assertIn(policy.find("p:parentCategory", NS).get("ref"), categories)
            self.assertIn(policy.find("p:supportedOn", NS).get("ref"), supported)
            presentation = self.presentations[re.search(r"\$\(presentation\.([^)]*)\)", policy.get("presentation")).group(1)]
            shown = {child.get("refId") for child in presentation}
            elements = {element.get("id") for element in policy.find("p:elements", NS)}
            self.assertEqual(shown, elements, "each element is shown once, and nothing else")

    def test_the_policy_writes_what_the_host_reads(self):
        key, value = host_names()
        policies = self.admx.findall("p:policies/p:policy", NS)
        self.assertEqual(len(policies), 1)
        policy = policies[0]
        self.assertEqual(policy.get("key"), key)
        self.assertEqual(policy.get("class"), "Both", "the host reads the machine's value, then the user's")
        text = policy.find("p:elements/p:text", NS)
        self.assertEqual(text.get("valueName"), value)
        # The host reads up to 63999 characters; a longer limit would store what it cuts.
        limit = int(re.search(r"MAX_UNITS = (\d+)", HOST_SOURCE.read_text()).group(1)) - 1
        self.assertEqual(int(text.get("maxLength")), limit)


def main():
    xml_path = sys.argv[sys.argv.index("--xml") + 1] if "--xml" in sys.argv else None
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PolicyTemplates)
    names = [test.id().split(".")[-1] for test in suite]  # the run empties the suite
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if xml_path:
        failed = {test.id().split(".")[-1]: message for test, message in result.failures + result.errors}
        write_report(xml_path, "PolicyTemplates", [(name, failed.get(name), 0.0) for name in names])
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
