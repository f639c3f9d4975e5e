#!/usr/bin/python3
"""Drives the web console in a real headless Chromium as an operator would: a wrong then the right
password, a protocol-client player appearing (its nickname holds markup, which must show as text),
a command and its output, stopping and starting a resource, kicking the player with a reason (the
client sees the reason and is disconnected). Saves a screenshot and prints the page's first-load
bytes and the time from a logged line to its appearance in the page."""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

NICKNAME = "<script>alert(1)</script>"
TIMEOUT = 20


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1280,1500", "--user-data-dir=" + profile):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def check_headers(base):
    with urllib.request.urlopen(base + "/", timeout=5) as response:
        policy = response.headers.get("Content-Security-Policy", "")
        html = response.read().decode()
    assert "script-src 'self'" in policy and "default-src 'none'" in policy, policy
    assert "<script>" not in html and "<script src=" in html, "no inline script in the page"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--game-port", type=int, required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--resource", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    base = "http://127.0.0.1:%d" % args.port
    check_headers(base)

    profile = tempfile.mkdtemp(prefix="brindle-chromium-")
    client_log = tempfile.NamedTemporaryFile(prefix="brindle-client-", suffix=".txt", delete=False)
    client = None
    driver = start_browser(profile)
    try:
        wait = WebDriverWait(driver, TIMEOUT)
        driver.get(base + "/")
        wait.until(lambda d: d.find_element(By.ID, "status").text == "connected")
        page_bytes = driver.execute_script(
            "const n = performance.getEntriesByType('navigation')[0];"
            "return n.transferSize + performance.getEntriesByType('resource')"
            ".reduce((sum, r) => sum + r.transferSize, 0);")

        # A wrong password is refused and says so; the right one (after the one-second limit) opens the page.
        driver.find_element(By.ID, "password").send_keys("not-the-password")
        driver.find_element(By.ID, "login").click()
        wait.until(lambda d: d.find_element(By.ID, "login-error").text != "")
        assert not driver.find_element(By.ID, "main-view").is_displayed()
        time.sleep(1.2)
        field = driver.find_element(By.ID, "password")
        field.clear()
        field.send_keys(args.password)
        driver.find_element(By.ID, "login").click()
        wait.until(expected_conditions.visibility_of_element_located((By.ID, "main-view")))

        # A player joins; the nickname's markup is shown as text and runs nothing.
        client = subprocess.Popen([args.client, "--port", str(args.game_port), "--name", NICKNAME, "--game", "2",
                                   "--wait", "60000"], stdout=client_log, stderr=subprocess.STDOUT)
        wait.until(lambda d: NICKNAME in d.execute_script(
            "return [...document.querySelectorAll('#players td.name')].map(c => c.textContent)"))
        assert driver.execute_script("return document.querySelectorAll('#players script').length") == 0

        # A command's output reaches the log; then the time from a logged line to the page.
        command = driver.find_element(By.ID, "command")
        command.send_keys("status", Keys.ENTER)
        wait.until(lambda d: "players: 1/" in d.find_element(By.ID, "log").text)
        latencies = []
        for attempt in range(5):
            marker = "latency-%d-%d" % (attempt, time.time_ns())
            driver.execute_script("window.sentAt = performance.now();")
            command.send_keys("say " + marker, Keys.ENTER)
            wait.until(lambda d: "Console: " + marker in d.find_element(By.ID, "log").text)
            latencies.append(driver.execute_script(
                "const lines = [...document.querySelectorAll('#log div')];"
                "const line = lines.find(l => l.textContent.includes(arguments[0]) && l.textContent.includes('Console: '));"
                "return Number(line.dataset.received) - window.sentAt;", marker))

        # Wait for a state push that has drawn the charts, then the screenshot with the player in it.
        wait.until(lambda d: d.execute_script(
            "return document.querySelectorAll('#charts polyline[points]').length >= 7"))
        driver.save_screenshot(args.screenshot)

        # Stop and start the resource with its buttons. The tables are redrawn with every push, so
        # the page is read and clicked in one script each time.
        row = '#resources tr[data-name="%s"]' % args.resource
        def resource_state():
            return driver.execute_script(
                "const cell = document.querySelector(arguments[0] + ' td.state');"
                "return cell ? cell.textContent : '';", row)
        def click(selector):
            return driver.execute_script(
                "const b = document.querySelector(arguments[0]); if (b) b.click(); return !!b;", selector)
        wait.until(lambda d: resource_state() == "running")
        wait.until(lambda d: click(row + " button"))
        wait.until(lambda d: resource_state() == "stopped")
        wait.until(lambda d: click(row + " button"))
        wait.until(lambda d: resource_state() == "running")

        # Kick with a reason: the client hears the reason and is disconnected.
        driver.find_element(By.ID, "player-text").send_keys("behave yourself")
        wait.until(lambda d: click("#players tbody tr button.danger"))
        client.wait(timeout=TIMEOUT)
        wait.until(lambda d: d.execute_script("return document.querySelectorAll('#players td.name').length") == 0)
        try:
            driver.switch_to.alert
            raise AssertionError("a script in the page opened an alert")
        except NoAlertPresentException:
            pass
    finally:
        driver.quit()
        if client and client.poll() is None:
            client.kill()
    with open(client_log.name) as handle:
        client_output = handle.read()
    os.unlink(client_log.name)
    assert "You were kicked: behave yourself" in client_output, client_output
    assert "disconnected, reason 13" in client_output, client_output
    print("web console: first load %d bytes; log line to page %s ms (median %.1f)" %
          (page_bytes, json.dumps([round(x, 1) for x in latencies]), sorted(latencies)[len(latencies) // 2]))
    print("screenshot: " + args.screenshot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
