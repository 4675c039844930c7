#pragma once
#include <string>
#include <vector>

// The kinds of list administrators write, at any size: host wildcards, paths
// under one host, alternations of names, short expressions without a literal
// and expressions with look-arounds under one host. Each comes with URLs that
// are in it and URLs that are not.
enum class ListKind { HostWildcards, PathsUnderOneHost, Alternations, WithoutLiteral, LookAroundsUnderOneHost };

struct KindList {
  const char* name;
  std::vector<std::string> patterns;
  std::vector<std::string> urls;  // every other one listed
};

constexpr ListKind LIST_KINDS[] = {ListKind::HostWildcards, ListKind::PathsUnderOneHost, ListKind::Alternations,
                                   ListKind::WithoutLiteral, ListKind::LookAroundsUnderOneHost};

// `count` patterns of `kind` and `urls` URLs for them; deterministic.
KindList MakeKindList(ListKind kind, int count, int urls);
