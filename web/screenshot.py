#!/usr/bin/python3
"""Screenshots of the page before and after solving its example, at 1280 x 800
in headless Chromium: screenshot.py PAGE OUT_DIR (writes before.png, after.png)."""

import pathlib
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


def main():
    page, out = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,800",
                     "--hide-scrollbars"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(page.as_uri())
        driver.set_script_timeout(60)
        driver.execute_async_script("window.segraPage.ready.then(arguments[0], arguments[0]);")
        driver.find_element(By.ID, "example").click()
        driver.save_screenshot(str(out / "before.png"))
        runs = driver.execute_script("return segraPage.runs")
        driver.find_element(By.ID, "solve").click()
        WebDriverWait(driver, 120).until(lambda d: d.execute_script("return segraPage.runs") > runs)
        driver.save_screenshot(str(out / "after.png"))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
