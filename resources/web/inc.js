/* ==================================================================
 * 第一部分：请求对象与通用函数
 * 页面脚本文件，由服务程序在启动时写出，停止时清空。
 * ================================================================== */

var xmlHttp = createXmlHttp();

// 创建异步请求对象：优先使用浏览器自带的 XMLHttpRequest。
function createXmlHttp() {
  var request = null;
  if (window.XMLHttpRequest) {
    try {
      request = new XMLHttpRequest();
    } catch (e) {
      request = null;
    }
  }
  if (request == null && window.ActiveXObject) {
    var names = ["Msxml2.XMLHTTP", "Microsoft.XMLHTTP"];
    for (var i = 0; i < names.length && request == null; i++) {
      try {
        request = new ActiveXObject(names[i]);
      } catch (e) {
        request = null;
      }
    }
  }
  if (request == null) {
    alert("不能创建XMLHttpRequest对象实例！");
  }
  return request;
}

// 去掉首尾空白。
function trim(str) {
  if (str == null) {
    return "";
  }
  return String(str).replace(/^\s+|\s+$/g, "");
}

// 今天的日期，形如 2024-3-5（月、日不补零）。
function getTodayDate() {
  var today = new Date();
  return today.getFullYear() + "-" + (today.getMonth() + 1) + "-" + today.getDate();
}

// 检查“年-月-日”形式的日期：四位年份，月份 1-12，日期在该月范围内。
function checkDate(theDate) {
  var parts = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(trim(theDate));
  if (parts == null) {
    return false;
  }
  var year = parseInt(parts[1], 10);
  var month = parseInt(parts[2], 10);
  var day = parseInt(parts[3], 10);
  if (month < 1 || month > 12 || day < 1) {
    return false;
  }
  var days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  if ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) {
    days[1] = 29;
  }
  return day <= days[month - 1];
}

// 是否为支持 ActiveX 的浏览器。
function isIE() {
  return !!window.ActiveXObject || "ActiveXObject" in window;
}

/* ==================================================================
 * 第二部分：图片切换、消息框、选项卡与打印
 * ================================================================== */

// 预载图片：MM_preloadImages('a.gif','b.gif',...)
function MM_preloadImages() {
  var d = document;
  if (!d.images) {
    return;
  }
  if (!d.MM_p) {
    d.MM_p = [];
  }
  var args = MM_preloadImages.arguments;
  var j = d.MM_p.length;
  for (var i = 0; i < args.length; i++) {
    if (String(args[i]).indexOf("#") != 0) {
      d.MM_p[j] = new Image();
      d.MM_p[j++].src = args[i];
    }
  }
}

// 还原被 MM_swapImage 换掉的图片。
function MM_swapImgRestore() {
  var list = document.MM_sr;
  if (!list) {
    return;
  }
  for (var i = 0; i < list.length; i++) {
    if (list[i] && list[i].oSrc) {
      list[i].src = list[i].oSrc;
    }
  }
  document.MM_sr = null;
}

// 按名称或编号查找页面元素（也查找表单元素和框架）。
function MM_findObj(n, d) {
  var p, i, x;
  if (!d) {
    d = document;
  }
  if ((p = n.indexOf("?")) > 0 && parent.frames.length) {
    d = parent.frames[n.substring(p + 1)].document;
    n = n.substring(0, p);
  }
  if (!(x = d[n]) && d.all) {
    x = d.all[n];
  }
  for (i = 0; !x && d.forms && i < d.forms.length; i++) {
    x = d.forms[i][n];
  }
  for (i = 0; !x && d.layers && i < d.layers.length; i++) {
    x = MM_findObj(n, d.layers[i].document);
  }
  if (!x && d.getElementById) {
    x = d.getElementById(n);
  }
  return x;
}

// 换图：MM_swapImage('图片名','','新图片',1)，参数按三个一组。
function MM_swapImage() {
  var args = MM_swapImage.arguments;
  document.MM_sr = [];
  for (var i = 0; i + 2 < args.length; i += 3) {
    var x = MM_findObj(args[i]);
    if (x != null) {
      document.MM_sr.push(x);
      if (!x.oSrc) {
        x.oSrc = x.src;
      }
      x.src = args[i + 2];
    }
  }
}

var messageShowing = false;

// 在页面上显示一条渐隐的消息，2 秒后隐藏并执行 AFun（一段脚本文本）。
// 消息显示期间再次调用只替换消息文字。
function ShowMessage(AMessage, ATop, AFun) {
  var result = document.getElementById("divResult");
  var box = document.getElementById("tblMessage");
  if (result == null || box == null) {
    return;
  }
  result.innerHTML = AMessage;
  if (messageShowing) {
    return;
  }
  messageShowing = true;
  if (ATop == null || ATop === "") {
    var scrollTop = document.documentElement.scrollTop || document.body.scrollTop || 0;
    ATop = scrollTop + 200;
  }
  box.style.top = ATop + "px";
  box.style.display = "";
  setOpacity(box, 1);
  setTimeout(function () { setOpacity(box, 0.8); }, 1500);
  setTimeout(function () { setOpacity(box, 0.6); }, 1800);
  setTimeout(function () {
    box.style.display = "none";
    setOpacity(box, 1);
    messageShowing = false;
    if (AFun) {
      eval(AFun);
    }
  }, 2000);
}

function setOpacity(element, value) {
  element.style.opacity = value;
  element.style.filter = "alpha(opacity=" + Math.round(value * 100) + ")";
}

// 选项卡：只显示第 index 个面板 contentN，对应的选项卡 menuN 用 menuhover 样式。
function SetTabs(index, count) {
  for (var i = 1; i <= count; i++) {
    var tab = document.getElementById("menu" + i);
    var panel = document.getElementById("content" + i);
    if (tab != null) {
      tab.className = (i == index) ? "menuhover" : "menu";
    }
    if (panel != null) {
      panel.style.display = (i == index) ? "block" : "none";
    }
  }
}

// 只打印 <!--startprint--> 与 <!--endprint--> 之间的部分，打印后还原页面。
function Preview() {
  var body = document.body.innerHTML;
  var start = body.indexOf("<!--startprint-->");
  var end = body.indexOf("<!--endprint-->");
  if (start < 0 || end < start) {
    window.print();
    return;
  }
  document.body.innerHTML = body.substring(start + "<!--startprint-->".length, end);
  window.print();
  document.body.innerHTML = body;
}

/* ==================================================================
 * 第三部分：测验列表
 * ================================================================== */

// 取第 pageIndex 页测验列表，放入元素 TestList。
function GetTestList(pageIndex) {
  if (xmlHttp == null) {
    return;
  }
  var keyword = "";
  var box = document.getElementById("txtKeyword");
  if (box != null) {
    keyword = escape(trim(box.value));
  }
  var body = "seed=" + Math.random() + "&Keyword=" + keyword + "&PageIndex=" + pageIndex;
  xmlHttp.open("POST", "Get_TestList", true);
  xmlHttp.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  xmlHttp.onreadystatechange = CheckGetTestList;
  showLoading(true);
  xmlHttp.send(body);
}

function CheckGetTestList() {
  if (xmlHttp.readyState != 4) {
    return;
  }
  showLoading(false);
  if (xmlHttp.status == 200 && xmlHttp.responseText != "") {
    var list = document.getElementById("TestList");
    if (list != null) {
      list.innerHTML = xmlHttp.responseText;
    }
  }
}

function showLoading(visible) {
  var loading = document.getElementById("divLoading");
  if (loading != null) {
    loading.style.display = visible ? "" : "none";
  }
}
