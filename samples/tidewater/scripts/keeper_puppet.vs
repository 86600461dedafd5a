# The keeper's own script, carried inside her puppet file.
handler weather()
  return "The tide turns at nine."
endhandler
