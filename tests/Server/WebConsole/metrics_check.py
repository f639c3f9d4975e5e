#!/usr/bin/python3
"""Scrapes /metrics on a running server as Prometheus would and checks it with prometheus_client's
own text parser: refused without the token or with a wrong one, parsed whole with the right one."""
import argparse
import sys
import time
import urllib.error
import urllib.request

from prometheus_client.parser import text_string_to_metric_families


def fetch(url, token):
    request = urllib.request.Request(url)
    if token is not None:
        request.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(request, timeout=5) as response:
            return response.status, response.headers.get("Content-Type", ""), response.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, "", ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--token", required=True)
    parser.add_argument("--resource", required=True)
    args = parser.parse_args()
    url = "http://127.0.0.1:%d/metrics" % args.port

    for token in (None, "wrong", args.token + "x"):
        status, _, _ = fetch(url, token)
        assert status == 401, "token %r gave %d" % (token, status)

    families = {}
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:  # the first sample is taken a second after start-up
        status, content_type, body = fetch(url, args.token)
        assert status == 200, status
        assert content_type.startswith("text/plain; version=0.0.4"), content_type
        families = {family.name: family for family in text_string_to_metric_families(body)}
        resources = families.get("brindle_resource_script_calls")
        if resources and any(s.labels.get("resource") == args.resource and s.value > 0 for s in resources.samples):
            break
        time.sleep(0.3)
    for name, kind in [("brindle_players", "gauge"), ("brindle_uptime_seconds", "gauge"),
                       ("brindle_cpu_seconds", "counter"), ("brindle_passes", "counter"),
                       ("brindle_pass_seconds", "counter"), ("brindle_network_bytes", "counter"),
                       ("brindle_resident_memory_bytes", "gauge"), ("brindle_resource_script_seconds", "counter"),
                       ("brindle_resource_script_calls", "counter"), ("brindle_resource_elements", "gauge")]:
        assert name in families, "missing %s in %s" % (name, sorted(families))
        assert families[name].type == kind, (name, families[name].type)
    phases = {s.labels["phase"] for s in families["brindle_pass_seconds"].samples}
    assert phases == {"network", "scripts", "streaming", "sync", "other"}, phases
    calls = [s for s in families["brindle_resource_script_calls"].samples if s.labels.get("resource") == args.resource]
    assert calls and calls[0].value > 0, "the resource's timer calls are counted: %s" % calls
    print("metrics: %d families parsed, %s calls %d" % (len(families), args.resource, calls[0].value))
    return 0


if __name__ == "__main__":
    sys.exit(main())
