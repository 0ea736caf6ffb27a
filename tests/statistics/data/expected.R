# Independent figures of the fixture exam (exam.csv) for exam_fixture_test.cpp.
# Run from this folder: Rscript expected.R > expected.tsv
# One line per figure: key <TAB> value. Numbers with 15 significant digits, texts as shown.
# Rank sections use a size of 10.

d <- read.csv("exam.csv", skip = 1, header = TRUE, colClasses = "character", check.names = FALSE,
              encoding = "UTF-8")
subjects <- c("语文", "数学", "英语")
full <- c(150, 120, 100)
lines <- list(c(30, 90, 120), c(24, 72, 96), c(20, 60, 80))
bounds <- list(
  rbind(c(0, 49), c(50, 89), c(90, 99), c(100, 109), c(110, 119), c(120, 129), c(130, 139), c(140, 149), c(150, 150)),
  rbind(c(0, 30), c(31, 50), c(51, 71), c(72, 95), c(96, 110), c(111, 119), c(120, 120)),
  rbind(c(0, 29), c(30, 59), c(60, 69), c(70, 79), c(80, 89), c(90, 99), c(100, 100)))
scores <- sapply(seq_along(subjects), function(k) {
  v <- d[[paste0(subjects[k], "~", full[k])]]
  ifelse(v == "", NA, as.numeric(v))
})
classes <- c("1班", "2班", "3班")
section_size <- 10

out <- function(key, value) {
  if (is.numeric(value)) value <- sprintf("%.15g", value)
  cat(key, "\t", value, "\n", sep = "")
}
num1 <- function(x) as.character(round(x, 1))
# ties by a tolerance far wider than binary noise: values are compared rounded to 9 decimals
rank_desc <- function(x) rank(-round(x, 9), ties.method = "min")
order_desc <- function(x) order(-round(x, 9), seq_along(x))

entry_figures <- function(e, rows) {
  sc <- scores[rows, , drop = FALSE]
  info <- d[rows, ]
  n_students <- length(rows)
  zsum <- rep(0, n_students)
  means <- numeric(length(subjects))
  for (k in seq_along(subjects)) {
    key <- paste(e, subjects[k], sep = "|")
    x <- sc[, k]
    has <- !is.na(x)
    v <- x[has]
    n <- length(v)
    out(paste(key, "Count", sep = "|"), n)
    out(paste(key, "Sum", sep = "|"), sum(v))
    mean_v <- if (n > 0) mean(v) else 0
    means[k] <- mean_v
    out(paste(key, "Mean", sep = "|"), mean_v)
    out(paste(key, "Max", sep = "|"), if (n > 0) max(v) else 0)
    out(paste(key, "Min", sep = "|"), if (n > 0) min(v) else full[k])
    out(paste(key, "Range", sep = "|"), if (n > 0) max(v) - min(v) else 0)
    ln <- lines[[k]]
    low <- sum(v < ln[1]); pass <- sum(v >= ln[2]); exc <- sum(v >= ln[3])
    rate <- function(c) if (n > 0) c / n else 0
    out(paste(key, "LowCount", sep = "|"), low)
    out(paste(key, "PassCount", sep = "|"), pass)
    out(paste(key, "ExcellentCount", sep = "|"), exc)
    out(paste(key, "LowRate", sep = "|"), rate(low))
    out(paste(key, "PassRate", sep = "|"), rate(pass))
    out(paste(key, "ExcellentRate", sep = "|"), rate(exc))
    out(paste(key, "CompositeScore", sep = "|"), (rate(pass) * 100 + mean_v) * 0.4 + rate(exc) * 100 * 0.2)
    sdev <- if (n >= 2) sd(v) else 0
    if (n >= 2) {
      dev <- v - mean_v
      out(paste(key, "AvgDev", sep = "|"), mean(abs(dev)))
      out(paste(key, "StdDev", sep = "|"), sdev)
      out(paste(key, "Variance", sep = "|"), var(v))
      out(paste(key, "Skew", sep = "|"), sum(dev^3) / (n * sdev^3))
      out(paste(key, "Kurtosis", sep = "|"), sum(dev^4) / (n * var(v)^2) - 3)
    }
    vd <- sort(v, decreasing = TRUE)
    if (n > 0) {
      out(paste(key, "Median", sep = "|"), median(v))
      qd <- if (n %% 4 != 0) (vd[floor(0.25 * n) + 1] - vd[floor(0.75 * n) + 1]) / 2 else
        ((vd[n / 4] + vd[n / 4 + 1]) / 2 - (vd[3 * n / 4] + vd[3 * n / 4 + 1]) / 2) / 2
      out(paste(key, "QuartileDeviation", sep = "|"), qd)
      out(paste(key, "VariationCoefficient", sep = "|"), sdev / mean_v)
    }
    out(paste(key, "Difficulty", sep = "|"), mean_v / full[k])
    # modes: most frequent values, listed from the lowest up (display order of descending runs reversed)
    if (n > 0) {
      tab <- table(v)
      if (length(unique(tab)) > 1 || n == 1) {
        top <- max(tab)
        vals <- sort(as.numeric(names(tab)[tab == top]))
        out(paste(key, "Mode", sep = "|"), paste0(paste(as.character(round(vals, 2)), collapse = " "), "(", top, ")"))
      } else out(paste(key, "Mode", sep = "|"), "")
    }
    z <- if (sdev > 0) (v - mean_v) / sdev else rep(0, n)
    zs <- rep(0, n_students); zs[has] <- z
    zsum <- zsum + zs
    if (sdev > 0) {
      out(paste(key, "MinZ", sep = "|"), min(min(z), 3))
      out(paste(key, "MaxZ", sep = "|"), max(max(z), -3))
    }
    r <- rank_desc(v)
    ids <- info$学号[has]
    for (i in seq_len(n)) {
      sk <- paste(key, "score", ids[i], sep = "|")
      out(paste(sk, "Rank", sep = "|"), r[i])
      out(paste(sk, "PercentileRank", sep = "|"), 100 - (100 * r[i] - 50) / n)
      out(paste(sk, "Z", sep = "|"), z[i])
    }
    # sections: members in ascending score, equal scores in sheet order; a section runs from its
    # lower bound to below the next one's, the top section up to the full mark
    b <- bounds[[k]]
    asc <- order(v, seq_along(v))
    for (s in seq_len(nrow(b))) {
      top <- if (s < nrow(b)) v[asc] < b[s + 1, 1] else v[asc] <= full[k]
      inside <- asc[v[asc] >= b[s, 1] & top]
      out(paste(key, "SectionCount", s - 1, sep = "|"), length(inside))
      members <- function(who) if (length(inside)) paste0(who, "(", num1(v[inside]), ")", collapse = ",") else ""
      out(paste(key, "SectionNames", s - 1, sep = "|"), members(info$姓名[has][inside]))
      out(paste(key, "SectionNamesWithClass", s - 1, sep = "|"),
          members(paste0(info$班级[has][inside], info$姓名[has][inside])))
    }
    # stem and leaf of the scores rounded half up
    w <- floor(v + 0.5)
    for (s in 0:(full[k] %/% 10)) {
      leaves <- sort(w[w %/% 10 == s] %% 10)
      out(paste(key, "LeafCount", s, sep = "|"), length(leaves))
      out(paste(key, "Leaves", s, sep = "|"), paste(leaves, collapse = ""))
    }
  }
  # totals and students
  tot <- rowSums(sc, na.rm = TRUE)
  total_full <- sum(full)
  key <- paste(e, "总分", sep = "|")
  mean_sum <- if (n_students > 0) sum(means) else 0
  out(paste(e, "MeanSum", sep = "|"), mean_sum)
  out(paste(key, "Count", sep = "|"), n_students)
  out(paste(key, "Max", sep = "|"), if (n_students > 0) max(tot) else 0)
  out(paste(key, "Min", sep = "|"), if (n_students > 0) min(tot) else 0)
  low <- sum(tot < total_full * 0.2); pass <- sum(tot >= total_full * 0.6); exc <- sum(tot >= total_full * 0.8)
  out(paste(key, "LowCount", sep = "|"), low)
  out(paste(key, "PassCount", sep = "|"), pass)
  out(paste(key, "ExcellentCount", sep = "|"), exc)
  out(paste(key, "PassRate", sep = "|"), pass / n_students)
  out(paste(key, "Mean", sep = "|"), mean_sum / length(subjects))
  out(paste(key, "CompositeScore", sep = "|"),
      (pass / n_students * 100 + mean_sum / 3) * 0.4 + exc / n_students * 100 * 0.2)
  r <- rank_desc(tot)
  pos <- order_desc(tot)
  out(paste(e, "order", sep = "|"), paste(info$学号[pos], collapse = ","))
  for (i in seq_len(n_students)) {
    sk <- paste(e, "student", info$学号[i], sep = "|")
    out(paste(sk, "Total", sep = "|"), tot[i])
    out(paste(sk, "Average", sep = "|"), if (any(!is.na(sc[i, ]))) mean(sc[i, ], na.rm = TRUE) else 0)
    out(paste(sk, "Rank", sep = "|"), r[i])
    out(paste(sk, "PercentileRank", sep = "|"), 100 - (100 * r[i] - 50) / n_students)
    out(paste(sk, "ZSum", sep = "|"), zsum[i])
  }
  out(paste(e, "MinZSum", sep = "|"), min(min(zsum), 3))
  out(paste(e, "MaxZSum", sep = "|"), max(max(zsum), -3))
  list(means = means, mean_sum = mean_sum, tot = tot, rank = r, pos = pos)
}

grade <- entry_figures(0, seq_len(nrow(d)))
per_class <- lapply(seq_along(classes), function(c) entry_figures(c, which(d$班级 == classes[c])))

# class ranks by subject mean and by the sum of means
for (k in seq_along(subjects)) {
  m <- sapply(per_class, function(p) p$means[k])
  r <- rank_desc(m)
  for (c in seq_along(classes)) out(paste(c, subjects[k], "ClassRank", sep = "|"), r[c])
}
r <- rank_desc(sapply(per_class, function(p) p$mean_sum))
for (c in seq_along(classes)) out(paste(c, "总分", "ClassRank", sep = "|"), r[c])

# rank sections of the grade
n <- nrow(d)
sections <- ceiling(n / section_size)
for (s in 0:(sections - 1)) {
  members <- grade$pos[(grade$rank[grade$pos] - 1) %/% section_size == s]
  hi <- if (length(members)) grade$tot[members[1]] else 0
  lo <- if (length(members)) grade$tot[members[length(members)]] else 0
  out(paste("exam|RankRange", s, sep = "|"), paste0(s * section_size + 1, "-", min((s + 1) * section_size, n)))
  out(paste("exam|ScoreRange", s, sep = "|"), paste0(as.character(hi), "-", as.character(lo)))
  for (c in seq_along(classes))
    out(paste(c, "RankSectionCount", s, sep = "|"), sum(d$班级[members] == classes[c]))
  out(paste(0, "RankSectionCount", s, sep = "|"), length(members))
}
