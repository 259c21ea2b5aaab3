#!/usr/bin/python3
# Makes openpyxl-grades.xlsx as Python's openpyxl (and pandas through it) writes a workbook:
# inline strings, real numbers and dates, and the sheet named by an absolute part name.
# Run with Debian's python3-openpyxl: /usr/bin/python3 make-openpyxl-grades.py
import datetime
import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "成绩"
sheet.append(["学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点", "课程性质", "科目分数", "备注"])
sheet.append(["2004001", "张三", 2004, "计算机", datetime.date(2005, 2, 20), datetime.date(2005, 6, 30),
              "高等数学", 301, "必修", 90, 20240101])
sheet.append(["2004002", "李四", 2004, "计算机", datetime.date(2005, 2, 20), datetime.datetime(2005, 6, 30, 9, 30),
              "高等数学", 301, "必修", 88.5, None])
book.save("openpyxl-grades.xlsx")
