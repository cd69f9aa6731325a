#pragma once
// The request the Draw a Map dialog sends to the web map service: a map of the
// selected address, or a route between the user's current address and it. The
// service's own address (HTTPS) is a setting that comes in front.

#include <string>

struct MapAddress {
  std::string street, city, state, zip;
};

// Map types of the dialog's radio group.
inline constexpr int kMapOfSelected = 0;
inline constexpr int kRouteToSelected = 1;
inline constexpr int kRouteFromSelected = 2;

inline constexpr int kSelectedIncompleteText = 42009;
inline constexpr int kCurrentIncompleteText = 42010;

// The request for the map type: 0 with *request set; the refusal text (42009,
// 42010) when an address lacks city, state and zip; -1 for a type that asks
// nothing. Every part is trimmed and encoded; a route carries "+" for the blanks
// of its parts, a single map keeps "%20".
int BuildMapRequest(const std::string& service, int mapType, const MapAddress& current, const MapAddress& selected,
                    std::string* request);
