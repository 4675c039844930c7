"""The judge's manifests: (name, UTF-8 bytes). "@PATH@" stands for the host's
path as a JSON string body and "@ORIGIN@" for the test extension's origin."""

HOST_NAME = 'com.vantolo.helper.peruser'

MEMBERS = (b'"name": "' + HOST_NAME.encode() + b'", "description": "Vantolo Helper", "path": "@PATH@", '
           b'"type": "stdio", "allowed_origins": [ "@ORIGIN@" ]')


def manifest(extra=b'', before=b'', after=b''):
    """The valid members, an extra member's text after them, and text around the object."""
    return before + b'{' + MEMBERS + extra + b'}' + after


def extra_value(value):
    return manifest(b', "x": ' + value)


def nested(depth, opening=b'[', closing=b']'):
    """An object nested `depth` containers deep, the manifest's own object included."""
    return extra_value(opening * (depth - 1) + closing * (depth - 1)) if depth > 1 else manifest()


def nested_objects(depth):
    inner = b'{"a": ' * (depth - 1) + b'1' + b'}' * (depth - 1)
    return extra_value(inner)


NUMBERS = {
    'Zero': b'0', 'NegativeZero': b'-0', 'Integer': b'123', 'Negative': b'-7',
    'Fraction': b'1.5', 'Exponent': b'1e5', 'ExponentUpper': b'1E5',
    'ExponentPlus': b'1e+5', 'ExponentMinus': b'2.5e-3', 'HugeInteger': b'123456789012345678901234567890',
    'LargestDouble': b'1.7976931348623157e308', 'Overflow': b'1e400',
    'NegativeOverflow': b'-1e400', 'Underflow': b'1e-400', 'ManyDigitsFraction': (b'0.' + b'1' * 400),
    'LeadingZero': b'01', 'LeadingZeroNegative': b'-01', 'DoubleZero': b'00',
    'LeadingPlus': b'+1', 'LeadingDot': b'.5', 'TrailingDot': b'1.',
    'DotExponent': b'1.e5', 'EmptyExponent': b'1e', 'ExponentSignOnly': b'1e+',
    'MinusOnly': b'-', 'MinusDot': b'-.5', 'Hex': b'0x10', 'NaN': b'NaN',
    'Infinity': b'Infinity', 'NegativeInfinity': b'-Infinity', 'DoubleMinus': b'--1',
    'TwoDots': b'1.2.3', 'ExponentFraction': b'1e1.5',
    # Long numbers: read in linear time, decided as the whole text decides.
    'MegaDigitFraction': b'1.' + b'0' * 1040000 + b'1', 'LongOverflowInteger': b'1' + b'0' * 1000,
    'LongFractionBelowLargest': b'1' + b'0' * 308 + b'.' + b'9' * 5000, 'LongNearLargest': b'17976931348623157' + b'0' * 292 + b'.' + b'0' * 2000 + b'1',
    'LongUnderflow': b'0.' + b'0' * 5000 + b'1', 'LongExponent': b'1e' + b'0' * 5000 + b'5',
    'HugeExponent': b'1e' + b'9' * 1000, 'HugeNegativeExponent': b'1e-' + b'9' * 1000,
}

STRINGS = {
    'Plain': b'"abc"', 'Empty': b'""',
    'EscapesOfJson': b'"\\" \\\\ \\/ \\b \\f \\n \\r \\t"',
    'UnicodeEscape': b'"\\u00e9\\u4E2D"', 'UnicodeEscapeNul': b'"\\u0000"',
    'SurrogatePair': b'"\\ud83d\\ude00"', 'SurrogatePairUpper': b'"\\uD83D\\uDE00"',
    'LoneHighSurrogate': b'"\\ud83d"', 'LoneLowSurrogate': b'"\\ude00"',
    'HighSurrogateThenLetter': b'"\\ud83dx"', 'HighSurrogateThenEscape': b'"\\ud83d\\n"',
    'TwoHighSurrogates': b'"\\ud83d\\ud83d"', 'LowThenHigh': b'"\\ude00\\ud83d"',
    'NoncharacterEscape': b'"\\uffff"', 'NoncharacterFdd0Escape': b'"\\ufdd0"',
    'ShortUnicodeEscape': b'"\\u12"', 'UnicodeEscapeNotHex': b'"\\u12g4"',
    'UpperUEscape': b'"\\U00e9"',
    'HexEscape': b'"\\x41"', 'HexEscapeUpper': b'"\\x4F"', 'HexEscapeHigh': b'"\\xff"',
    'HexEscapeNul': b'"\\x00"', 'ShortHexEscape': b'"\\x4"', 'HexEscapeNotHex': b'"\\x4g"',
    'VerticalTabEscape': b'"\\v"', 'NulEscape': b'"\\0"', 'ApostropheEscape': b'"\\\'"',
    'LetterEscape': b'"\\a"', 'EscapedNewline': b'"a\\\nb"', 'BackslashAtEnd': b'"\\"',
    'RawLineFeed': b'"a\nb"', 'RawCarriageReturn': b'"a\rb"', 'RawTab': b'"a\tb"',
    'RawNul': b'"a\x00b"', 'RawControl01': b'"a\x01b"', 'RawControl1f': b'"a\x1fb"',
    'RawDelete': b'"a\x7fb"', 'RawVerticalTab': b'"a\x0bb"', 'RawFormFeed': b'"a\x0cb"',
    'Utf8TwoBytes': '"é"'.encode(), 'Utf8ThreeBytes': '"中"'.encode(),
    'Utf8FourBytes': '"😀"'.encode(), 'Utf8Noncharacter': '"\uffff"'.encode(),
    'Utf8NoncharacterFdd0': '"\ufdd0"'.encode(),
    'Utf8LoneContinuation': b'"\x80"', 'Utf8CutSequence': b'"\xe4\xb8"',
    'Utf8Overlong': b'"\xc0\xaf"', 'Utf8OverlongThree': b'"\xe0\x80\xaf"',
    'Utf8EncodedSurrogate': b'"\xed\xa0\x80"', 'Utf8BeyondUnicode': b'"\xf4\x90\x80\x80"',
    'Utf8F5': b'"\xf5\x80\x80\x80"', 'Utf8FF': b'"\xff"',
    'SingleQuoted': b"'abc'", 'Unterminated': b'"abc',
}

OTHER_VALUES = {
    'True': b'true', 'False': b'false', 'Null': b'null', 'EmptyArray': b'[]',
    'EmptyObject': b'{}', 'Array': b'[1, "a", null]', 'Object': b'{"a": {"b": [true]}}',
    'UpperTrue': b'True', 'Undefined': b'undefined', 'CutTrue': b'tru',
    'TrueThenLetters': b'truex', 'BareWord': b'abc', 'ArrayTrailingComma': b'[1,]',
    'ArrayLeadingComma': b'[,1]', 'ArrayTwoCommas': b'[1,,2]', 'ArrayMissingComma': b'[1 2]',
    'ObjectTrailingComma': b'{"a": 1,}', 'ObjectUnquotedKey': b'{a: 1}',
    'ObjectSingleQuotedKey': b"{'a': 1}", 'ObjectNumberKey': b'{1: 1}',
    'ObjectMissingColon': b'{"a" 1}', 'ObjectMissingValue': b'{"a": }',
    'ObjectMissingComma': b'{"a": 1 "b": 2}', 'UnclosedArray': b'[1', 'UnclosedObject': b'{"a": 1',
    'MismatchedClose': b'[1}', 'EmptyKey': b'{"": 1}', 'KeyWithEscapes': b'{"\\u00e9\\n": 1}',
    'KeyWithLoneSurrogate': b'{"\\ud800": 1}', 'DuplicateKeysInside': b'{"a": 1, "a": 2}',
}

WHOLE = [
    ('ValidManifest', manifest()),
    ('LeadingBom', manifest(before=b'\xef\xbb\xbf')),
    ('TwoBoms', manifest(before=b'\xef\xbb\xbf\xef\xbb\xbf')),
    ('BomAfterSpace', manifest(before=b' \xef\xbb\xbf')),
    ('Utf16LeBom', manifest(before=b'\xff\xfe')),
    ('Empty', b''), ('OnlySpace', b' \n'),
    ('SpaceAround', manifest(before=b' \t\r\n', after=b' \t\r\n')),
    ('FormFeedOutside', manifest(after=b'\x0c')), ('VerticalTabOutside', manifest(after=b'\x0b')),
    ('NoBreakSpaceOutside', manifest(after='\u00a0'.encode())),
    ('NulAfter', manifest(after=b'\x00')), ('TextAfter', manifest(after=b'x')),
    ('SecondObjectAfter', manifest(after=b'{}')), ('CommaAfter', manifest(after=b',')),
    ('LineCommentAfter', manifest(after=b' // note')), ('LineCommentBefore', manifest(before=b'// note\n')),
    ('BlockCommentBefore', manifest(before=b'/* note */')),
    ('BlockCommentInside', manifest(extra=b', /* note */ "x": 1')),
    ('LineCommentInside', manifest(extra=b', // note\n "x": 1')),
    ('UnclosedBlockComment', manifest(after=b'/* note')), ('SingleSlash', manifest(after=b'/')),
    ('HashComment', manifest(before=b'# note\n')),
    ('CommentMarkerInString', manifest(extra=b', "x": "/* not a comment"')),
    ('TrailingCommaAfterMembers', manifest(extra=b',')),
    ('TopLevelArray', b'[' + manifest() + b']'), ('TopLevelString', b'"abc"'),
    ('TopLevelNumber', b'1'), ('TopLevelNull', b'null'),
    ('DuplicateNameLastValid', manifest(extra=b', "name": "' + HOST_NAME.encode() + b'"', before=b'')
     .replace(b'{"name": "' + HOST_NAME.encode() + b'"', b'{"name": "other.name"', 1)),
    ('DuplicateNameLastInvalid', manifest(extra=b', "name": "other.name"')),
    ('DuplicatePathFirstElsewhere', manifest(extra=b', "path": "@PATH@"')
     .replace(b'"path": "@PATH@"', b'"path": "/nowhere/else"', 1)),
    ('EscapedMemberName', manifest().replace(b'"type"', b'"\\u0074ype"')),
    ('EscapedStdio', manifest().replace(b'"stdio"', b'"\\u0073tdio"')),
    ('HexEscapedStdio', manifest().replace(b'"stdio"', b'"\\x73tdio"')),
    ('HexEscapedDotInName', manifest().replace(b'helper.peruser', b'helper\\x2eperuser')),
    ('CommentsBetweenTokens', manifest(extra=b', "x"/**/:/**/[1/**/,//\n2]/**/')),
    ('CommentClosedByLastBytes', manifest(after=b'/**/')),
    ('BlockCommentWithStars', manifest(after=b'/*** a * b ***/')),
    ('LineCommentEndedByReturn', manifest(before=b'// note\r')),
    ('CommentWithBrokenUtf8', manifest(after=b'/* \xff\xc0 */')), ('LineCommentWithBrokenUtf8', manifest(after=b'// \xff')),
    ('CommentWithControls', manifest(after=b'/* \x00\x01\x1f */')), ('CommentSlashStarSlash', manifest(after=b'/*/ */')),
    ('CommentOnlyStarSlash', manifest(after=b'/*/')), ('NestedBlockComment', manifest(after=b'/* /* */ */')),
    ('InitiatedConnectionsTrue', manifest(b', "supports_native_initiated_connections": true')),
    ('TypeOther', manifest().replace(b'"stdio"', b'"pipe"')),
    ('TypeMissing', manifest().replace(b'"type": "stdio", ', b'')),
    ('DescriptionMissing', manifest().replace(b'"description": "Vantolo Helper", ', b'')),
    ('DescriptionNumber', manifest().replace(b'"Vantolo Helper"', b'1')),
    ('PathMissing', manifest().replace(b'"path": "@PATH@", ', b'')),
    ('OriginsEmpty', manifest().replace(b'[ "@ORIGIN@" ]', b'[]')),
    ('OriginsNotList', manifest().replace(b'[ "@ORIGIN@" ]', b'"@ORIGIN@"')),
    ('NameMissing', manifest().replace(b'"name": "' + HOST_NAME.encode() + b'", ', b'')),
]

DEPTHS = [2, 100, 198, 199, 200, 201, 1000, 5000]


def all_rows():
    rows = list(WHOLE)
    for group, table in (('Number', NUMBERS), ('String', STRINGS), ('Value', OTHER_VALUES)):
        rows += [(group + name, extra_value(value)) for name, value in table.items()]
    for depth in DEPTHS:
        rows.append((f'NestedArrays{depth}', nested(depth)))
    for depth in (199, 200):
        rows.append((f'NestedObjects{depth}', nested_objects(depth)))
    return rows
