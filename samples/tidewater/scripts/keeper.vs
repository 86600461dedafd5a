# The old keeper (her puppet comes later): she knows what the clock needs.
handler openactor()
  @delay(10)
endhandler

handler hint()
  return "The clock needs its brass key and its weight, and " & @20095(hour())
endhandler
