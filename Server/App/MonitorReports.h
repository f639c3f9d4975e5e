// The monitor's figures written out for each reader: the Prometheus page (/metrics), the tables of
// the "resmon" and "status" console commands, and the JSON state the web console draws. Plain
// functions of the figures; no server state, any thread.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Server/App/ServerMonitor.h"

std::string FormatMetrics(const tServerFigures& Figures, const std::vector<tResourceFigures>& Resources);
// One line per row, header first.
std::vector<std::string> FormatResourceTable(const std::vector<tResourceFigures>& Resources);
std::vector<std::string> FormatStatus(const tServerFigures& Figures);
// {"server":{...},"players":[...],"resources":[...],"history":[...]}; History may be empty.
std::string FormatConsoleState(const tServerFigures& Figures, const std::vector<tPlayerFigures>& Players,
                               const std::vector<tResourceFigures>& Resources, const std::deque<tServerSample>& History,
                               size_t HistoryCount);
// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& Text);
